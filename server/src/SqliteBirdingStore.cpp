/*
 * Keeps accounts, countries, sites, comments and store items in one SQLite file, with each store
 * method leasing a connection from a shared pool for its own duration. Creating a site or comment,
 * or filling an empty store, writes the records and one tree_changes row in the same write
 * transaction, so the log and the data cannot disagree. Readers of several tables hold one
 * snapshot, and the newest log number tells them which state they saw. A caller can take the whole
 * tree with its number, then ask for what came after that number. The constructor must have
 * settled the schema, or what an older one lacks, before other calls run.
 */
#include "SqliteBirdingStore.h"

#include "SchemaMigrations.h"

namespace tarvelo::server {

namespace {

// Copies the text, because the statement's view dies at its next step. NULL comes back as no
// value, which keeps it apart from an empty string.
std::optional<std::string> optionalString(const SqliteStatement &stmt, int column)
{
    const auto text = stmt.optionalText(column);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// After an insert that may have met the client id's unique index: whether it wrote a row.
bool inserted(SqliteDatabase &db)
{
    // changes() reports on the connection's latest finished INSERT, UPDATE or DELETE, so this must
    // run straight after the insert in question. An insert that ended in DO NOTHING counts 0 rows.
    auto stmt = db.prepare("SELECT changes()");
    return stmt.step() && stmt.integer(0) > 0;
}

// Inside the caller's transaction; the new comment's number, or none when a comment
// already holds its client id.
std::optional<std::int64_t> insertComment(SqliteDatabase &db, const NewComment &comment)
{
    // A unique index treats NULLs as distinct, so a comment without a client id never meets the
    // conflict and is always written.
    auto insert = db.prepare("INSERT INTO comments (site_id, author, comment, date, client_id) VALUES (?1, ?2, ?3, ?4, ?5)"
                             " ON CONFLICT (client_id) DO NOTHING");
    insert.bind(1, comment.site)
        .bind(2, comment.author)
        .bind(3, comment.comment)
        .bind(4, comment.date)
        .bind(5, comment.clientId)
        .run();
    // Checked before the row id is read: a skipped insert leaves the connection's last row id at
    // some earlier insert, which would pass for this comment's number.
    if (!inserted(db))
        return std::nullopt;
    return db.lastInsertRowId();
}

// Inside the caller's write transaction, as its last statement; the row's number. The
// write lock is held, so max + 1 (SQLite's choice for a new row id) follows the commits.
std::uint64_t logChange(SqliteDatabase &db, std::optional<std::int64_t> site, std::optional<std::int64_t> comment)
{
    // Either column may be NULL: createSite leaves the comment out when there is none, and
    // fillIfEmpty leaves out both. The returned row id is the seq that changesAfter() compares.
    auto insert = db.prepare("INSERT INTO tree_changes (site_id, comment_id) VALUES (?1, ?2)");
    if (site)
        insert.bind(1, *site);
    else
        insert.bindNull(1);
    if (comment)
        insert.bind(2, *comment);
    else
        insert.bindNull(2);
    insert.run();
    return static_cast<std::uint64_t>(db.lastInsertRowId());
}

// Gives 0 for an empty log, since max() over no rows is NULL and coalesce replaces it.
std::uint64_t newestChange(SqliteDatabase &db)
{
    auto stmt = db.prepare("SELECT coalesce(max(seq), 0) FROM tree_changes");
    return stmt.step() ? static_cast<std::uint64_t>(stmt.integer(0)) : 0;
}

// The columns siteRow() reads; a schema from before positions gives none.
constexpr const char *kSiteColumns = "id, country_id, site, location, description, map_url, date, observations, latitude, longitude";
// The two NULLs hold the places of latitude and longitude, so columns 8 and 9 exist under both
// schemas and siteRow() needs no second version.
constexpr const char *kSiteColumnsWithoutPosition
    = "id, country_id, site, location, description, map_url, date, observations, NULL, NULL";

SiteRecord siteRow(const SqliteStatement &sites)
{
    SiteRecord site { sites.integer(0), sites.integer(1), optionalString(sites, 2), optionalString(sites, 3),
                      optionalString(sites, 4), optionalString(sites, 5), optionalString(sites, 6), optionalString(sites, 7) };
    // A position needs both halves; a row with only one of them is read as having none.
    if (!sites.isNull(8) && !sites.isNull(9))
        site.position = SitePosition { sites.real(8), sites.real(9) };
    return site;
}

// Takes the number of the latitude parameter and fills the one after it with the longitude, so the
// SQL must keep the two side by side. createSite passes 8 and fills 8 and 9; fillIfEmpty passes 10
// and fills 10 and 11.
void bindPosition(SqliteStatement &stmt, int latitude, const std::optional<SitePosition> &position)
{
    if (position)
        stmt.bindReal(latitude, position->latitude).bindReal(latitude + 1, position->longitude);
    else
        stmt.bindNull(latitude).bindNull(latitude + 1);
}

CommentRecord commentRow(const SqliteStatement &comments)
{
    return { comments.integer(0), comments.integer(1), optionalString(comments, 2), optionalString(comments, 3),
             optionalString(comments, 4) };
}

// Inside the caller's snapshot.
void readTree(SqliteDatabase &db, BirdingContent &out, bool hasPositions = true)
{
    // Countries come by id, sites grouped by country, and comments grouped by site with the
    // highest id first. changesAfter() lists a site's comments in the same descending order.
    auto countries = db.prepare("SELECT id, name, map_url FROM countries ORDER BY id");
    while (countries.step())
        out.countries.push_back({ countries.integer(0), optionalString(countries, 1), optionalString(countries, 2) });
    auto sites = db.prepare(std::string("SELECT ") + (hasPositions ? kSiteColumns : kSiteColumnsWithoutPosition)
                            + " FROM sites ORDER BY country_id, id");
    while (sites.step())
        out.sites.push_back(siteRow(sites));
    auto comments = db.prepare(
        "SELECT id, site_id, author, comment, date FROM comments ORDER BY site_id, id DESC");
    while (comments.step())
        out.comments.push_back(commentRow(comments));
}

bool exists(SqliteDatabase &db, const char *sql, std::int64_t id)
{
    auto stmt = db.prepare(sql);
    stmt.bind(1, id);
    return stmt.step();
}

constexpr const char *kSiteByClientId = "SELECT id FROM sites WHERE client_id = ?1";
constexpr const char *kCommentByClientId = "SELECT id FROM comments WHERE client_id = ?1";

// The answer to a create whose client id a record already holds: that record, nothing new.
std::optional<CreateResult> madeEarlier(SqliteDatabase &db, const char *sql, const std::optional<std::string> &clientId)
{
    // Without a client id a repeat cannot be recognised, so the create goes on and makes a new
    // record.
    if (!clientId)
        return std::nullopt;
    auto stmt = db.prepare(sql);
    stmt.bind(1, *clientId);
    if (!stmt.step())
        return std::nullopt;
    // The change number is 0 because this call writes no log row; the closing true sets the answer
    // apart from that of a fresh create.
    return CreateResult { CreateOutcome::Created, stmt.integer(0), 0, true };
}

// A create's record turned out to exist after all: another create with the same id wrote
// it. The write lock held since the look-up keeps that from happening, so this only guards
// the constraint's other writers.
CreateResult takenMeanwhile(SqliteDatabase &db, const char *sql, const std::optional<std::string> &clientId)
{
    if (auto earlier = madeEarlier(db, sql, clientId))
        return *earlier;
    throw SqliteError("a create was refused as a repeat, but no record holds its client id");
}

} // namespace

// The factory captures the path and access mode by value, so it can open connections without
// relying on the constructor's parameters still being alive.
SqliteBirdingStore::SqliteBirdingStore(std::string path, std::size_t connections, StoreAccess access)
    : m_pool([path, access] {
        return std::make_unique<SqliteDatabase>(
            path, access == StoreAccess::ReadOnly ? SqliteDatabase::Access::ReadOnly : SqliteDatabase::Access::ReadWrite);
    }, connections)
{
    auto db = m_pool.lease();
    // A read-only connection cannot migrate the file, so the version found decides which columns
    // content() may ask for. After apply() both flags keep their default of true.
    if (access == StoreAccess::ReadOnly) {
        const int version = SchemaMigrations::checkReadable(*db);
        m_hasClientIds = version >= SchemaMigrations::kClientIdsVersion;
        m_hasPositions = version >= SchemaMigrations::kPositionsVersion;
    } else
        SchemaMigrations::apply(*db);
}

bool SqliteBirdingStore::addAccount(std::string_view userId, std::string_view sessionDigest)
{
    auto db = m_pool.lease();
    // The write lock is taken before the look-up, so no other writer can add the same user id
    // between the check and the insert. Returning false leaves the transaction uncommitted, and
    // its destructor rolls it back.
    SqliteTransaction transaction(*db);
    auto existing = db->prepare("SELECT 1 FROM accounts WHERE user_id = ?1");
    existing.bind(1, userId);
    if (existing.step())
        return false;
    auto insert = db->prepare("INSERT INTO accounts (user_id, session_hash) VALUES (?1, ?2)");
    insert.bind(1, userId).bindBlob(2, sessionDigest).run();
    transaction.commit();
    return true;
}

std::optional<std::string> SqliteBirdingStore::sessionDigest(std::string_view userId)
{
    auto db = m_pool.lease();
    auto stmt = db->prepare("SELECT session_hash FROM accounts WHERE user_id = ?1");
    stmt.bind(1, userId);
    if (!stmt.step())
        return std::nullopt;
    // Copied out before the statement is finalized, which would leave the blob's view dangling.
    return std::string(stmt.blob(0));
}

std::int64_t SqliteBirdingStore::accountCount()
{
    auto db = m_pool.lease();
    auto stmt = db->prepare("SELECT count(*) FROM accounts");
    return stmt.step() ? stmt.integer(0) : 0;
}

CreateResult SqliteBirdingStore::createSite(const NewSite &site)
{
    auto db = m_pool.lease();
    SqliteTransaction transaction(*db);
    // The repeat check comes before the country check, so a client that sends its create again
    // gets its first record back. It runs under the write lock, which keeps the answer true until
    // the insert.
    if (auto earlier = madeEarlier(*db, kSiteByClientId, site.clientId))
        return *earlier;
    // Looked up first so that an unknown country becomes an ordinary outcome for the caller and
    // not a thrown SqliteError.
    if (!exists(*db, "SELECT 1 FROM countries WHERE id = ?1", site.country))
        return { CreateOutcome::UnknownCountry, 0 };

    auto insert = db->prepare(
        "INSERT INTO sites (country_id, site, location, description, date, observations, client_id, latitude, longitude)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT (client_id) DO NOTHING");
    insert.bind(1, site.country)
        .bind(2, site.site)
        .bind(3, site.location)
        .bind(4, site.description)
        .bind(5, site.date)
        .bind(6, site.observations)
        .bind(7, site.clientId);
    bindPosition(insert, 8, site.position);
    insert.run();
    if (!inserted(*db))
        return takenMeanwhile(*db, kSiteByClientId, site.clientId);
    // Must be read before insertComment() and logChange(), since their inserts replace the
    // connection's last row id.
    const std::int64_t siteIndex = db->lastInsertRowId();

    // The first comment carries no client id: the site's id names the site.
    std::optional<std::int64_t> commentIndex;
    if (const auto comment = firstComment(site, siteIndex))
        commentIndex = insertComment(*db, *comment);
    // One log row covers the site and its first comment, and it commits together with them: a
    // reader sees all of it or nothing.
    const std::uint64_t change = logChange(*db, siteIndex, commentIndex);
    transaction.commit();
    return { CreateOutcome::Created, siteIndex, change };
}

CreateResult SqliteBirdingStore::createComment(const NewComment &comment)
{
    auto db = m_pool.lease();
    SqliteTransaction transaction(*db);
    // Same order as createSite(): repeat, then parent, then insert, all under one write lock.
    if (auto earlier = madeEarlier(*db, kCommentByClientId, comment.clientId))
        return *earlier;
    if (!exists(*db, "SELECT 1 FROM sites WHERE id = ?1", comment.site))
        return { CreateOutcome::UnknownSite, 0 };
    const std::optional<std::int64_t> index = insertComment(*db, comment);
    if (!index)
        return takenMeanwhile(*db, kCommentByClientId, comment.clientId);
    // The log names the comment's site too, because changesAfter() reads changes back site by
    // site.
    const std::uint64_t change = logChange(*db, comment.site, *index);
    transaction.commit();
    return { CreateOutcome::Created, *index, change };
}

std::vector<StoreItem> SqliteBirdingStore::storeItems()
{
    auto db = m_pool.lease();
    auto stmt = db->prepare(
        "SELECT title, description, link, image1, image2, dvd, book, pack, id FROM store_items ORDER BY id");
    std::vector<StoreItem> items;
    while (stmt.step()) {
        // These columns are read with text(), which turns NULL into an empty string. The id is
        // selected last to match the order of StoreItem's fields.
        items.push_back({ std::string(stmt.text(0)), std::string(stmt.text(1)), std::string(stmt.text(2)),
                          std::string(stmt.text(3)), std::string(stmt.text(4)), std::string(stmt.text(5)),
                          std::string(stmt.text(6)), std::string(stmt.text(7)), stmt.integer(8) });
    }
    return items;
}

BirdingContent SqliteBirdingStore::content(Parts parts)
{
    auto db = m_pool.lease();
    BirdingContent out;
    // One snapshot for every table, so a site created meanwhile cannot show up without
    // its country or a comment without its site.
    SqliteReadSnapshot snapshot(*db);
    readTree(*db, out, m_hasPositions);
    // Accounts, store items and client ids stay empty in a tree-only answer.
    if (parts == Parts::Tree)
        return out;
    auto accounts = db->prepare("SELECT user_id, session_hash, created_at FROM accounts ORDER BY user_id");
    while (accounts.step()) {
        out.accounts.push_back(
            { std::string(accounts.text(0)), std::string(accounts.blob(1)), std::string(accounts.text(2)) });
    }
    auto items = db->prepare(
        "SELECT title, description, link, image1, image2, dvd, book, pack, id FROM store_items ORDER BY id");
    while (items.step()) {
        out.storeItems.push_back({ std::string(items.text(0)), std::string(items.text(1)), std::string(items.text(2)),
                                   std::string(items.text(3)), std::string(items.text(4)), std::string(items.text(5)),
                                   std::string(items.text(6)), std::string(items.text(7)), items.integer(8) });
    }
    // In an older schema opened read-only the client id columns may not exist, and preparing the
    // queries below would throw.
    if (!m_hasClientIds)
        return out;
    const std::pair<ClientIdRecord::Kind, const char *> idQueries[] = {
        { ClientIdRecord::Kind::Site, "SELECT id, client_id FROM sites WHERE client_id IS NOT NULL ORDER BY id" },
        { ClientIdRecord::Kind::Comment, "SELECT id, client_id FROM comments WHERE client_id IS NOT NULL ORDER BY id" },
    };
    for (const auto &[kind, sql] : idQueries) {
        auto ids = db->prepare(sql);
        while (ids.step())
            out.clientIds.push_back({ kind, ids.integer(0), std::string(ids.text(1)) });
    }
    return out;
}

NumberedTree SqliteBirdingStore::numberedTree()
{
    auto db = m_pool.lease();
    NumberedTree out;
    SqliteReadSnapshot snapshot(*db);
    // Read in the same snapshot as the tree, so the number fits the content exactly. Read outside
    // it, a site committed in between could be in one and not in the other.
    out.changeNumber = newestChange(*db);
    readTree(*db, out.content);
    return out;
}

TreeChanges SqliteBirdingStore::changesAfter(std::uint64_t after)
{
    auto db = m_pool.lease();
    TreeChanges out;
    SqliteReadSnapshot snapshot(*db);
    out.newest = newestChange(*db);
    // The caller is up to date, so neither the log nor the sites are read.
    if (out.newest == after)
        return out;
    std::vector<ChangeRow> rows;
    // A number above the newest one skips the log, and takeChangeRows() then gets no rows along
    // with both numbers.
    if (out.newest > after) {
        // With after 5 and newest 8 this reads rows 6, 7 and 8. The limit is one above
        // kMaxChangeRows, so a log that is too long can be told from one that just fits.
        auto log = db->prepare("SELECT seq, site_id FROM tree_changes WHERE seq > ?1 AND seq <= ?2 ORDER BY seq LIMIT ?3");
        log.bind(1, static_cast<std::int64_t>(after))
            .bind(2, static_cast<std::int64_t>(out.newest))
            .bind(3, static_cast<std::int64_t>(kMaxChangeRows + 1));
        while (log.step()) {
            // A NULL site must stay no value and not become 0: it is the mark fillIfEmpty() leaves
            // when the log cannot name what changed.
            rows.push_back({ static_cast<std::uint64_t>(log.integer(0)),
                             log.isNull(1) ? std::nullopt : std::optional<std::int64_t>(log.integer(1)) });
        }
    }
    takeChangeRows(out, after, rows);
    if (!out.complete)
        return out;
    auto site = db->prepare(std::string("SELECT ") + kSiteColumns + " FROM sites WHERE id = ?1");
    auto comments = db->prepare("SELECT id, site_id, author, comment, date FROM comments WHERE site_id = ?1 ORDER BY id DESC");
    // Each named site is read as it stands in the snapshot, with all its comments and not just the
    // new ones, so the caller can replace its copy whole.
    for (const std::int64_t index : out.namedSites) {
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the rewind
        // comes before each bind.
        site.reset();
        site.bind(1, index);
        // A site that is no longer there adds no record, but its number stays in namedSites.
        if (!site.step())
            continue;
        out.sites.push_back(siteRow(site));
        comments.reset();
        comments.bind(1, index);
        while (comments.step())
            out.comments.push_back(commentRow(comments));
    }
    return out;
}

bool SqliteBirdingStore::fillIfEmpty(const BirdingContent &content, EmptyRule rule)
{
    // Done before a connection is leased or the write lock taken, so if it throws, nothing has
    // been written and no writer was kept waiting.
    checkPositions(content);
    auto db = m_pool.lease();
    SqliteTransaction transaction(*db);
    // Checked inside the write transaction, so a client adding a site at the same
    // moment cannot be mixed into the new data.
    auto check = db->prepare(
        "SELECT NOT EXISTS (SELECT 1 FROM countries) AND NOT EXISTS (SELECT 1 FROM sites)"
        " AND NOT EXISTS (SELECT 1 FROM comments) AND NOT EXISTS (SELECT 1 FROM store_items)"
        " AND (?1 OR NOT EXISTS (SELECT 1 FROM accounts))");
    // Binds 1 for EmptyRule::NoContent, which makes the OR true whatever accounts exist. Otherwise
    // it binds 0, and a single account is enough to refuse the fill.
    check.bind(1, std::int64_t(rule == EmptyRule::NoContent));
    if (!check.step() || check.integer(0) == 0)
        return false;

    auto account = db->prepare("INSERT INTO accounts (user_id, session_hash, created_at) VALUES (?1, ?2, ?3)");
    for (const AccountRecord &a : content.accounts) {
        account.reset();
        account.bind(1, a.userId).bindBlob(2, a.sessionDigest).bind(3, a.createdAt).run();
    }
    // Countries go in before sites and sites before comments, because the connection has foreign
    // keys on and a row's parent should exist first.
    auto country = db->prepare("INSERT INTO countries (id, name, map_url) VALUES (?1, ?2, ?3)");
    for (const CountryRecord &c : content.countries) {
        country.reset();
        country.bind(1, c.index).bind(2, c.name).bind(3, c.mapUrl).run();
    }
    // Client ids arrive in a list apart from their records; this index finds them by record number
    // while the sites and comments below are written.
    const ClientIdIndex clientIds(content.clientIds);
    auto site = db->prepare(
        "INSERT INTO sites (id, country_id, site, location, description, map_url, date, observations, client_id,"
        " latitude, longitude) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    // Records keep the numbers they came with, so the links from sites to countries and from
    // comments to sites still hold.
    for (const SiteRecord &s : content.sites) {
        site.reset();
        site.bind(1, s.index)
            .bind(2, s.country)
            .bind(3, s.site)
            .bind(4, s.location)
            .bind(5, s.description)
            .bind(6, s.mapUrl)
            .bind(7, s.date)
            .bind(8, s.observations)
            .bind(9, clientIds.site(s.index));
        bindPosition(site, 10, s.position);
        site.run();
    }
    auto comment = db->prepare(
        "INSERT INTO comments (id, site_id, author, comment, date, client_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (const CommentRecord &m : content.comments) {
        comment.reset();
        comment.bind(1, m.index)
            .bind(2, m.site)
            .bind(3, m.author)
            .bind(4, m.comment)
            .bind(5, m.date)
            .bind(6, clientIds.comment(m.index))
            .run();
    }
    auto item = db->prepare(
        "INSERT INTO store_items (id, title, description, link, image1, image2, dvd, book, pack)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    for (const StoreItem &i : content.storeItems) {
        item.reset();
        item.bind(1, i.index)
            .bind(2, i.title)
            .bind(3, i.description)
            .bind(4, i.link)
            .bind(5, i.image1)
            .bind(6, i.image2)
            .bind(7, i.dvd)
            .bind(8, i.book)
            .bind(9, i.pack)
            .run();
    }
    // Records came with numbers of their own: the log cannot say which, so a process
    // holding the tree reads it whole.
    logChange(*db, std::nullopt, std::nullopt);
    // All tables and the log row appear at once; an exception anywhere above rolls the whole fill
    // back, leaving the store empty enough to try again.
    transaction.commit();
    return true;
}

// Lets a caller notice new commits by comparing two numbers, without reading the tree. A single
// query sees one state by itself, so no snapshot is opened.
std::uint64_t SqliteBirdingStore::changeStamp()
{
    auto db = m_pool.lease();
    return newestChange(*db);
}

} // namespace tarvelo::server
