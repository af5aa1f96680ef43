#include "model/proxy/UserProxy.h"

#include "model/GlobalSettings.h"

#include "localstore/LocalSharedStore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace model::proxy {

namespace {

// The three preferences as the store holds them; a new object for every change, so a value
// handed out is never changed under its reader.
struct SharingChoices {
    bool retainInfo = true;
    bool addToStream = true;
    bool addBirderStream = true;
};
using Choices = std::shared_ptr<const SharingChoices>;

const QString entry = QString::fromLatin1(UserProxy::SettingsEntry);
const QLatin1String retainKey("retainInfo");
const QLatin1String userFeedKey("addToStream");
const QLatin1String pageFeedKey("addBirderStream");

platform::LocalSharedStore &offlineStore() { return platform::LocalSharedStore::open(GlobalSettings::ApplicationID()); }

// Only a JSON true or false counts; a missing or mistyped value reads as the first-run one.
bool choice(const QJsonObject &stored, QLatin1String key)
{
    const QJsonValue v = stored.value(key);
    return v.isBool() ? v.toBool() : true;
}

Choices decode(const std::string &bytes, QString &error)
{
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &parse);
    if (!doc.isObject()) {
        error = parse.error != QJsonParseError::NoError ? parse.errorString() : QStringLiteral("not an object");
        return nullptr;
    }
    const QJsonObject o = doc.object();
    return std::make_shared<const SharingChoices>(SharingChoices{choice(o, retainKey), choice(o, userFeedKey), choice(o, pageFeedKey)});
}

std::string encode(const SharingChoices &c)
{
    const QJsonObject o{{retainKey, c.retainInfo}, {userFeedKey, c.addToStream}, {pageFeedKey, c.addBirderStream}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

SharingChoices stored()
{
    const Choices held = offlineStore().read<Choices>(
        entry, QStringLiteral("tarvelo: the stored sharing preferences in %1 cannot be read (%2); they count as all on"),
        decode);
    return held ? *held : SharingChoices{};
}

void store(bool SharingChoices::*member, bool value)
{
    SharingChoices next = stored();
    next.*member = value;
    const std::string bytes = encode(next);
    offlineStore().set(entry, Choices(std::make_shared<const SharingChoices>(next)), bytes);
}

} // namespace

std::optional<QString> UserProxy::s_token;
bool UserProxy::s_loggingIn = false;

const std::optional<QString> &UserProxy::Token() { return s_token; }
void UserProxy::setToken(std::optional<QString> token) { s_token = std::move(token); }
bool UserProxy::RetainInfo() { return stored().retainInfo; }
void UserProxy::setRetainInfo(bool value) { store(&SharingChoices::retainInfo, value); }
bool UserProxy::AddToStream() { return stored().addToStream; }
void UserProxy::setAddToStream(bool value) { store(&SharingChoices::addToStream, value); }
bool UserProxy::AddBirderStream() { return stored().addBirderStream; }
void UserProxy::setAddBirderStream(bool value) { store(&SharingChoices::addBirderStream, value); }
bool UserProxy::WriteChoices() { return offlineStore().flush(); }
bool UserProxy::LoggingIn() { return s_loggingIn; }
void UserProxy::setLoggingIn(bool value) { s_loggingIn = value; }

} // namespace model::proxy
