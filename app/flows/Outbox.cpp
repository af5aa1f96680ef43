/*
 * Holds the sites and sightings that wait to be sent, or were refused, in one list that is stored
 * as a single JSON array. Reading or altering the list loads it on first use, and each change
 * writes the whole array back, flushes it and emits changed(), by which the sender learns of new
 * work. toJson() and fromJson() are the two halves of the stored format, so a key altered in one
 * must be altered in the other. method() and argument() turn an entry into its remoting call when
 * it is sent.
 */
#include "flows/Outbox.h"

#include "model/GlobalSettings.h"

#include "localstore/LocalSharedStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>

namespace flows {

namespace {

QJsonObject toJson(const OutboxEntry &e)
{
    QJsonObject o;
    o[QStringLiteral("clientId")] = e.clientId;
    o[QStringLiteral("kind")] = e.kind == OutboxEntry::Kind::Site ? QStringLiteral("site") : QStringLiteral("comment");
    if (e.kind == OutboxEntry::Kind::Site) {
        o[QStringLiteral("name")] = e.site.nameTxt;
        o[QStringLiteral("date")] = e.site.dateTxt;
        o[QStringLiteral("observations")] = e.site.observationTxt;
        o[QStringLiteral("description")] = e.site.descriptionTxt;
        o[QStringLiteral("location")] = e.site.locationTxt;
        o[QStringLiteral("author")] = e.site.authorTxt;
        o[QStringLiteral("countryPosition")] = e.countryPosition;
        // Written as a pair or not at all, since fromJson() gives the site no position when either
        // number is missing.
        if (e.site.position) {
            o[QStringLiteral("latitude")] = e.site.position->latitude;
            o[QStringLiteral("longitude")] = e.site.position->longitude;
        }
    } else {
        o[QStringLiteral("date")] = e.comment.dateTxt;
        o[QStringLiteral("comment")] = e.comment.observationTxt;
        o[QStringLiteral("author")] = e.comment.authorTxt;
        // An absent index is stored as null and an empty one as a string, so the isString() test
        // in fromJson() keeps the two apart.
        o[QStringLiteral("site")] = e.siteIndex ? QJsonValue(*e.siteIndex) : QJsonValue();
    }
    o[QStringLiteral("postToOwnFeed")] = e.postToOwnFeed;
    o[QStringLiteral("postToPage")] = e.postToPage;
    o[QStringLiteral("state")] = e.state == OutboxEntry::State::Refused ? QStringLiteral("refused") : QStringLiteral("waiting");
    o[QStringLiteral("refusal")] = e.refusal;
    return o;
}

// Returns nothing for a record whose id, kind or country position is unusable; load() skips it and
// keeps the others.
std::optional<OutboxEntry> fromJson(const QJsonObject &o)
{
    OutboxEntry e;
    e.clientId = o.value(QStringLiteral("clientId")).toString();
    const QString kind = o.value(QStringLiteral("kind")).toString();
    // QUuid::fromString() gives the null UUID for text it cannot parse, so a missing or malformed
    // id drops the record, as an unknown kind does.
    if (QUuid::fromString(e.clientId).isNull() || (kind != QLatin1String("site") && kind != QLatin1String("comment")))
        return std::nullopt;
    const auto text = [&](const char *key) { return o.value(QLatin1String(key)).toString(); };
    if (kind == QLatin1String("site")) {
        e.kind = OutboxEntry::Kind::Site;
        e.site = {text("name"), text("date"), text("observations"), text("description"), text("location"), text("author")};
        // The default -1 stands in for a missing key, a value that is no number, or a fraction
        // such as 2.5, and the test below then drops the site. A default of 0 would put it under
        // the first country.
        e.countryPosition = o.value(QStringLiteral("countryPosition")).toInt(-1);
        if (e.countryPosition < 0)
            return std::nullopt;
        // A position that is no place is dropped rather than sent; the site still goes.
        const QJsonValue latitude = o.value(QStringLiteral("latitude"));
        const QJsonValue longitude = o.value(QStringLiteral("longitude"));
        if (latitude.isDouble() && longitude.isDouble()) {
            const model::GeoPoint at{latitude.toDouble(), longitude.toDouble()};
            if (at.isValid())
                e.site.position = at;
        }
    } else {
        e.kind = OutboxEntry::Kind::Comment;
        e.comment = {text("date"), text("comment"), text("author")};
        if (o.value(QStringLiteral("site")).isString())
            e.siteIndex = text("site");
    }
    e.postToOwnFeed = o.value(QStringLiteral("postToOwnFeed")).toBool();
    e.postToPage = o.value(QStringLiteral("postToPage")).toBool();
    // Any text but "refused" reads as waiting, so an entry with a missing state is sent rather
    // than left lying.
    e.state = text("state") == QLatin1String("refused") ? OutboxEntry::State::Refused : OutboxEntry::State::Waiting;
    e.refusal = text("refusal");
    return e;
}

platform::LocalSharedStore &store() { return platform::LocalSharedStore::open(model::GlobalSettings::ApplicationID()); }

using HeldEntries = std::shared_ptr<const std::vector<OutboxEntry>>;

} // namespace

const char *OutboxEntry::method() const
{
    return kind == Kind::Site ? model::GatewayArguments::CreateSiteCall : model::GatewayArguments::CreateCommentCall;
}

amf::Value OutboxEntry::argument() const
{
    amf::Value argument;
    if (kind == Kind::Site) {
        argument = model::GatewayArguments::createSite(site, countryPosition);
    } else {
        argument = model::GatewayArguments::createComment(comment, siteIndex ? valueObjects::Text(*siteIndex) : valueObjects::Text());
    }
    const QByteArray id = clientId.toUtf8();
    // Added here for both kinds, so each repeat of the call carries the same id.
    argument.set("clientId", amf::Value::string(std::string(id.constData(), std::size_t(id.size()))));
    return argument;
}

// Compares only the fields of the entry's own kind; those of the other kind are ignored even if
// they are filled.
bool OutboxEntry::sameContent(const OutboxEntry &o) const
{
    if (kind != o.kind)
        return false;
    if (kind == Kind::Site)
        return countryPosition == o.countryPosition && site.nameTxt == o.site.nameTxt && site.dateTxt == o.site.dateTxt
               && site.observationTxt == o.site.observationTxt && site.descriptionTxt == o.site.descriptionTxt
               && site.locationTxt == o.site.locationTxt && site.authorTxt == o.site.authorTxt
               && site.position == o.site.position;
    return siteIndex == o.siteIndex && comment.dateTxt == o.comment.dateTxt
           && comment.observationTxt == o.comment.observationTxt && comment.authorTxt == o.comment.authorTxt;
}

Outbox &Outbox::instance()
{
    static Outbox outbox;
    return outbox;
}

void Outbox::reload()
{
    // Touches memory only: nothing is written and changed() is not emitted.
    m_loaded = false;
    m_entries.clear();
}

void Outbox::load()
{
    if (m_loaded)
        return;
    // Set before the read, so that a list that cannot be read is tried once and not again at each
    // call.
    m_loaded = true;
    const HeldEntries held = store().read<HeldEntries>(
        QString::fromLatin1(EntryName), QStringLiteral("tarvelo: the entries waiting to be sent in %1 cannot be read (%2)"),
        [](const std::string &bytes, QString &error) -> HeldEntries {
            QJsonParseError parse;
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &parse);
            // Anything but an array fails the whole read, while a bad element inside the array
            // costs only that element.
            if (!doc.isArray()) {
                error = parse.errorString();
                return nullptr;
            }
            auto entries = std::make_shared<std::vector<OutboxEntry>>();
            for (const QJsonValue &v : doc.array())
                if (std::optional<OutboxEntry> e = fromJson(v.toObject()))
                    entries->push_back(std::move(*e));
            return entries;
        });
    if (held)
        m_entries = *held;
}

void Outbox::save()
{
    QJsonArray array;
    for (const OutboxEntry &e : m_entries)
        array.append(toJson(e));
    const QByteArray json = QJsonDocument(array).toJson(QJsonDocument::Compact);
    platform::LocalSharedStore &s = store();
    // The store gets a copy of the list beside its JSON, so later edits of m_entries do not reach
    // the copy until the next save().
    s.set(QString::fromLatin1(EntryName), std::make_shared<const std::vector<OutboxEntry>>(m_entries), json.toStdString());
    // Written at once: an entry the birder made must survive whatever happens next.
    (void)s.flush();
    // Emitted whatever flush() returned, because an entry the device did not take is still in
    // m_entries and can be sent.
    emit changed();
}

// Returns a copy, so a caller can walk it while entries are removed or marked.
std::vector<OutboxEntry> Outbox::entries()
{
    load();
    return m_entries;
}

std::optional<OutboxEntry> Outbox::entry(const QString &clientId)
{
    load();
    for (const OutboxEntry &e : m_entries)
        if (e.clientId == clientId)
            return e;
    return std::nullopt;
}

QString Outbox::add(OutboxEntry entry)
{
    load();
    // An id the caller brings is kept as it is. It has to be a UUID, since fromJson() drops any
    // other when the list is read back.
    if (entry.clientId.isEmpty())
        entry.clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString id = entry.clientId;
    m_entries.push_back(std::move(entry));
    save();
    return id;
}

void Outbox::remove(const QString &clientId)
{
    load();
    const auto before = m_entries.size();
    std::erase_if(m_entries, [&](const OutboxEntry &e) { return e.clientId == clientId; });
    // An unknown id removes nothing, so it causes no write and no signal.
    if (m_entries.size() != before)
        save();
}

void Outbox::markRefused(const QString &clientId, const QString &reason)
{
    load();
    for (OutboxEntry &e : m_entries)
        if (e.clientId == clientId) {
            e.state = OutboxEntry::State::Refused;
            e.refusal = reason;
            // The loop has to end after this: save() emits changed(), and a listener that adds or
            // removes an entry would invalidate the iteration.
            save();
            return;
        }
}

void Outbox::markWaiting(const QString &clientId)
{
    load();
    // An entry that already waits is passed over, which spares a write and a signal.
    for (OutboxEntry &e : m_entries)
        if (e.clientId == clientId && e.state != OutboxEntry::State::Waiting) {
            e.state = OutboxEntry::State::Waiting;
            e.refusal.clear();
            save();
            return;
        }
}

} // namespace flows
