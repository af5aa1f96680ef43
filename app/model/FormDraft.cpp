/*
 * Keeps the texts of each form draft as one JSON object under an entry name of its own. keep()
 * drops empty fields and encodes the rest, and texts() reads them back through decode(). The
 * object itself holds only the entry name, so two drafts with the same name share their texts.
 * Call write() after keep() when the texts must reach the device at once.
 */
#include "model/FormDraft.h"

#include "model/GlobalSettings.h"

#include "localstore/LocalSharedStore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace model {

namespace {

using HeldTexts = std::shared_ptr<const FormDraft::Texts>;

platform::LocalSharedStore &offlineStore() { return platform::LocalSharedStore::open(GlobalSettings::ApplicationID()); }

HeldTexts decode(const std::string &bytes, QString &error)
{
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &parse);
    if (!doc.isObject()) {
        // Valid JSON of another shape, such as [1], leaves no parse error, so it needs a message
        // of its own.
        error = parse.error != QJsonParseError::NoError ? parse.errorString() : QStringLiteral("not an object");
        return nullptr;
    }
    FormDraft::Texts texts;
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        // Empty texts are passed over here too, so the result compares equal to what
        // withoutEmpty() makes.
        if (it.value().isString() && !it.value().toString().isEmpty())
            texts.insert(it.key(), it.value().toString());
    }
    return std::make_shared<const FormDraft::Texts>(std::move(texts));
}

std::string encode(const FormDraft::Texts &texts)
{
    QJsonObject o;
    for (auto it = texts.begin(); it != texts.end(); ++it)
        o.insert(it.key(), it.value());
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

FormDraft::FormDraft(QString entry) : m_entry(std::move(entry)) {}

QString FormDraft::siteFormEntry() { return QStringLiteral("DraftAddSite"); }

QString FormDraft::informationFormEntry(const QString &siteIndex)
{
    // Index 12 gives "DraftAddInfo.12"; an empty index gives an empty name, with which keep() and
    // texts() do nothing.
    return siteIndex.isEmpty() ? QString() : QStringLiteral("DraftAddInfo.") + siteIndex;
}

FormDraft::Texts FormDraft::withoutEmpty(const Texts &texts)
{
    Texts kept;
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        if (!it.value().isEmpty())
            kept.insert(it.key(), it.value());
    }
    return kept;
}

FormDraft::Texts FormDraft::texts() const
{
    if (m_entry.isEmpty())
        return {};
    const HeldTexts held = offlineStore().read<HeldTexts>(
        m_entry, QStringLiteral("tarvelo: a stored form draft in %1 cannot be read (%2); the form starts empty"), decode);
    return held ? *held : Texts();
}

void FormDraft::keep(const Texts &texts)
{
    if (m_entry.isEmpty())
        return;
    const Texts kept = withoutEmpty(texts);
    platform::LocalSharedStore &store = offlineStore();
    if (kept.isEmpty())
        store.set(m_entry, {}, std::nullopt);
    else
        store.set(m_entry, HeldTexts(std::make_shared<const Texts>(kept)), encode(kept));
}

void FormDraft::forgetIfStill(const Texts &sent)
{
    // Both sides are free of empty fields, so a sent form with name "Delta" and a blank date
    // matches a stored draft holding the name alone.
    if (texts() == withoutEmpty(sent))
        forget();
}

bool FormDraft::write() { return offlineStore().flush(); }

} // namespace model
