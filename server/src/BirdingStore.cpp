/*
 * Holds the logic that does not depend on the database: checking sessions, deriving a first
 * comment, validating positions, judging change log rows and choosing the backend. The session
 * checks digest the offered id here and fetch the stored digest through the virtual
 * sessionDigest() or sessionDigestAndChangeStamp(), which a backend can override with a single
 * read. Only ClientIdIndex holds data, filled once by its constructor.
 */
#include "BirdingStore.h"

#include "PostgresBirdingStore.h"
#include "SessionToken.h"
#include "SqliteBirdingStore.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tarvelo::server {

bool BirdingStore::sessionIsValid(std::string_view userId, std::string_view sessionId)
{
    // Digest first, whether or not the account exists, so an unknown user id costs
    // the same time as a wrong session id.
    const std::string offered = SessionToken::digest(sessionId);
    const std::optional<std::string> stored = sessionDigest(userId);
    return stored && SessionToken::digestsEqual(*stored, offered);
}

BirdingStore::SessionAndStamp BirdingStore::sessionAndChangeStamp(std::string_view userId, std::string_view sessionId)
{
    const std::string offered = SessionToken::digest(sessionId);
    const DigestAndStamp stored = sessionDigestAndChangeStamp(userId);
    return { stored.digest && SessionToken::digestsEqual(*stored.digest, offered), stored.stamp };
}

BirdingStore::DigestAndStamp BirdingStore::sessionDigestAndChangeStamp(std::string_view userId)
{
    // Two separate reads, digest first, so a change committed between them can already show in the
    // stamp.
    std::optional<std::string> digest = sessionDigest(userId);
    return { std::move(digest), changeStamp() };
}

std::optional<NewComment> BirdingStore::firstComment(const NewSite &site, std::int64_t siteIndex)
{
    if (!site.observations || site.observations->empty())
        return std::nullopt;
    // The comment carries no client id, as site.clientId names the site alone.
    return NewComment { siteIndex, site.date, site.observations, site.author };
}

void BirdingStore::checkPositions(const BirdingContent &content)
{
    for (const SiteRecord &site : content.sites) {
        if (!site.position)
            continue;
        // A null from problem() lets the position pass, as does a site without one.
        if (const char *problem = SitePosition::problem(site.position->latitude, site.position->longitude))
            throw std::invalid_argument("site " + std::to_string(site.index) + " has " + problem);
    }
}

BirdingStore::ClientIdIndex::ClientIdIndex(const std::vector<ClientIdRecord> &ids)
{
    // Separate maps let site 7 and comment 7 both be held; for a repeated number emplace keeps the
    // first id.
    for (const ClientIdRecord &id : ids)
        (id.kind == ClientIdRecord::Kind::Site ? m_sites : m_comments).emplace(id.index, id.clientId);
}

namespace {

std::optional<std::string> lookUp(const std::unordered_map<std::int64_t, std::string> &ids, std::int64_t index)
{
    const auto found = ids.find(index);
    return found == ids.end() ? std::nullopt : std::optional<std::string>(found->second);
}

} // namespace

std::optional<std::string> BirdingStore::ClientIdIndex::site(std::int64_t index) const
{
    return lookUp(m_sites, index);
}

std::optional<std::string> BirdingStore::ClientIdIndex::comment(std::int64_t index) const
{
    return lookUp(m_comments, index);
}

bool namesPostgresDatabase(std::string_view database)
{
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

std::unique_ptr<BirdingStore> openBirdingStore(const std::string &database, std::size_t connections, StoreAccess access)
{
    if (namesPostgresDatabase(database))
        return std::make_unique<PostgresBirdingStore>(database, connections, access);
    return std::make_unique<SqliteBirdingStore>(database, connections, access);
}

void BirdingStore::takeChangeRows(TreeChanges &out, std::uint64_t after, const std::vector<ChangeRow> &rows)
{
    out.namedSites.clear();
    // The caller sets out.newest beforehand. Testing newest < after first keeps the unsigned
    // subtraction from wrapping. With after 100 and newest 103 there must be exactly three rows;
    // with both at 100 there must be none, and the result is complete without sites.
    if (out.newest < after || out.newest - after > kMaxChangeRows || rows.size() != out.newest - after) {
        out.complete = false;
        return;
    }
    for (const ChangeRow &row : rows) {
        // One row without a site makes the list useless, so the ids gathered so far go too.
        if (!row.site) {
            out.complete = false;
            out.namedSites.clear();
            return;
        }
        out.namedSites.push_back(*row.site);
    }
    // unique() drops only neighbouring repeats, hence the sort: 7, 3, 7 becomes 3, 7.
    std::sort(out.namedSites.begin(), out.namedSites.end());
    out.namedSites.erase(std::unique(out.namedSites.begin(), out.namedSites.end()), out.namedSites.end());
    out.complete = true;
}

} // namespace tarvelo::server
