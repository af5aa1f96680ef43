/*
 * Keeps the birding content, accounts and store items in PostgreSQL, through connections leased
 * from a pool. Public methods hand their work to withConnection(), which runs it on one connection
 * and may run it a second time when a pooled connection turns out dead. Creates look for an
 * earlier record with the same client id, take the write turn, insert, add a row to tree_changes
 * and commit, in that order. Reads that span several statements share one snapshot, so the change
 * number they return fits the rows beside it. A COMMIT whose result was lost is not run again but
 * settled by looking up the client id.
 */
#include "PostgresBirdingStore.h"

#include "SchemaMigrations.h"

#include <algorithm>

namespace tarvelo::server {

namespace {

// Thrown when the connection broke during COMMIT: the transaction may or may not have
// been written, so it must not be tried again.
class CommitOutcomeUnknown : public StoreUnavailable
{
public:
    using StoreUnavailable::StoreUnavailable;
};

// Creates and fills end through this function and not through PgTransaction::commit() directly,
// because withConnection() repeats work that fails with a plain StoreUnavailable. A PgError passes
// unchanged: the server answered, so the outcome is known.
void commit(PgTransaction &transaction)
{
    try {
        transaction.commit();
    } catch (const StoreUnavailable &e) {
        throw CommitOutcomeUnknown(e.what());
    }
}

// Held from just before a create's first row to its commit, by every process on the
// database: the records' numbers and the change log's come in the order the creates commit.
// Without it a create that took its numbers first could commit last, and a reader that saw
// the log's newest number would miss it.
void takeWriteTurn(PgConnection &db)
{
    // The lock belongs to the transaction, so COMMIT, ROLLBACK or a lost connection releases it
    // and no unlock is needed. Outside a transaction it would be gone as soon as this statement
    // ended. The key differs from the one in fillIfEmpty(), so the two locks do not block each
    // other.
    db.run("SELECT pg_advisory_xact_lock(7386112)");
}

// Inside the caller's transaction, after takeWriteTurn(); the row's number. `comment` 0 is
// none (records are numbered from 1).
std::uint64_t logChange(PgConnection &db, std::int64_t site, std::int64_t comment)
{
    // The write turn makes max(seq) + 1 sound: two transactions computing it side by side would
    // both read 41 and both claim 42. An empty log starts at 1, which leaves 0 free to mean "no
    // change yet".
    PgResult seq = db.exec("INSERT INTO tree_changes (seq, site_id, comment_id)"
                           " SELECT coalesce(max(seq), 0) + 1, $1, NULLIF($2, 0) FROM tree_changes RETURNING seq",
                           PgParams().add(site).add(comment));
    return static_cast<std::uint64_t>(seq.integer(0, 0));
}

// One snapshot for every table, so a site created meanwhile cannot show up without its
// country or a comment without its site, nor a change without its log row.
constexpr const char *kSnapshot = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
// An empty log gives 0 and still one row, so callers read row 0 without checking. The cast fixes
// the type to one that PgResult::integer() can decode.
constexpr const char *kNewestChange = "SELECT coalesce(max(seq), 0)::int8 FROM tree_changes";

// The columns siteRow() reads; a schema from before positions gives none.
constexpr const char *kSiteColumns = "id, country_id, site, location, description, map_url, date, observations, latitude, longitude";
// The two NULLs hold the places of latitude and longitude, so siteRow() finds the same ten columns
// in either case and leaves the position unset.
constexpr const char *kSiteColumnsWithoutPosition
    = "id, country_id, site, location, description, map_url, date, observations, NULL::float8, NULL::float8";

// Reads columns by position, so the order in kSiteColumns and kSiteColumnsWithoutPosition must
// change together with this function.
SiteRecord siteRow(const PgResult &sites, int r)
{
    SiteRecord site { sites.integer(r, 0), sites.integer(r, 1), sites.optionalBytes(r, 2), sites.optionalBytes(r, 3),
                      sites.optionalBytes(r, 4), sites.optionalBytes(r, 5), sites.optionalBytes(r, 6), sites.optionalBytes(r, 7) };
    // A position needs both halves. PgResult::real() returns 0 for a NULL, so without this test a
    // missing coordinate would turn into a real place on the equator or the prime meridian.
    if (!sites.isNull(r, 8) && !sites.isNull(r, 9))
        site.position = SitePosition { sites.real(r, 8), sites.real(r, 9) };
    return site;
}

// An absent position becomes nullopt here, which addReal() binds as NULL instead of 0.
std::optional<double> latitudeOf(const std::optional<SitePosition> &position)
{
    return position ? std::optional<double>(position->latitude) : std::nullopt;
}

std::optional<double> longitudeOf(const std::optional<SitePosition> &position)
{
    return position ? std::optional<double>(position->longitude) : std::nullopt;
}

// Expects id, site_id, author, comment and date in that order; readTree() and changesAfter() both
// select them so.
CommentRecord commentRow(const PgResult &comments, int r)
{
    return { comments.integer(r, 0), comments.integer(r, 1), comments.optionalBytes(r, 2), comments.optionalBytes(r, 3),
             comments.optionalBytes(r, 4) };
}

// Inside the caller's snapshot.
void readTree(PgConnection &db, BirdingContent &out, bool hasPositions = true)
{
    PgResult countries = db.exec("SELECT id, name, map_url FROM countries ORDER BY id");
    for (int r = 0; r < countries.rows(); ++r)
        out.countries.push_back({ countries.integer(r, 0), countries.optionalBytes(r, 1), countries.optionalBytes(r, 2) });
    // The statement has just two possible texts, so PgConnection::exec() prepares it at most twice
    // per connection.
    PgResult sites = db.exec(std::string("SELECT ") + (hasPositions ? kSiteColumns : kSiteColumnsWithoutPosition)
                             + " FROM sites ORDER BY country_id, id");
    out.sites.reserve(static_cast<std::size_t>(sites.rows()));
    for (int r = 0; r < sites.rows(); ++r)
        out.sites.push_back(siteRow(sites, r));
    // Within a site the highest id comes first. changesAfter() uses the same order, so a site's
    // comments come out alike from a full read and from an update.
    PgResult comments = db.exec("SELECT id, site_id, author, comment, date FROM comments ORDER BY site_id, id DESC");
    out.comments.reserve(static_cast<std::size_t>(comments.rows()));
    for (int r = 0; r < comments.rows(); ++r)
        out.comments.push_back(commentRow(comments, r));
}

// The new comment's number, or none when a comment already holds its client id.
std::optional<std::int64_t> insertComment(PgConnection &db, const NewComment &comment)
{
    // DO NOTHING keeps the transaction usable after a clash, where a unique violation would abort
    // it and block the look-up that takenMeanwhile() makes next. RETURNING then yields no row,
    // which is how the clash is noticed.
    PgResult id = db.exec("INSERT INTO comments (site_id, author, comment, date, client_id) VALUES ($1, $2, $3, $4, $5)"
                          " ON CONFLICT (client_id) DO NOTHING RETURNING id",
                          PgParams()
                              .add(comment.site)
                              .add(comment.author)
                              .add(comment.comment)
                              .add(comment.date)
                              .addOptionalText(comment.clientId));
    if (id.rows() == 0)
        return std::nullopt;
    return id.integer(0, 0);
}

// `sql` must take the id as $1 and return a row just when the record is there; the selected value
// is ignored.
bool exists(PgConnection &db, const char *sql, std::int64_t id)
{
    return db.exec(sql, PgParams().add(id)).rows() > 0;
}

constexpr const char *kSiteByClientId = "SELECT id FROM sites WHERE client_id = $1";
constexpr const char *kCommentByClientId = "SELECT id FROM comments WHERE client_id = $1";

// The answer to a create whose client id a committed record already holds: that record,
// nothing new.
std::optional<CreateResult> madeEarlier(PgConnection &db, const char *sql, const std::optional<std::string> &clientId)
{
    if (!clientId)
        return std::nullopt;
    // The id is bound as text, the same way the inserts bind it through addOptionalText().
    PgResult row = db.exec(sql, PgParams().addText(*clientId));
    if (row.rows() == 0)
        return std::nullopt;
    // The 0 stands where a new record's change number would be, as this call logged nothing; the
    // final true marks a repeat.
    return CreateResult { CreateOutcome::Created, row.integer(0, 0), 0, true };
}

// The insert met the client id's unique index: a create with the same id, in this process
// or another, committed after our look-up. Each statement reads what was committed before
// it, so the record is found now.
CreateResult takenMeanwhile(PgConnection &db, const char *sql, const std::optional<std::string> &clientId)
{
    if (auto earlier = madeEarlier(db, sql, clientId))
        return *earlier;
    // This is no StoreUnavailable, so withConnection() does not run the create again; unwinding
    // rolls the transaction back.
    throw std::runtime_error("a create was refused as a repeat, but no record holds its client id");
}

// Inserts rows with many per statement: one round trip per batch instead of per row.
// `columns` values per row; `bind` adds one row's values.
template<typename Row, typename Bind>
void insertRows(PgConnection &db, const char *head, int columns, const std::vector<Row> &rows, Bind bind)
{
    // PostgreSQL takes at most 65535 parameters in one statement. The widest table here has 11
    // columns, so a full batch uses 11000. 2500 rows go out as 1000, 1000 and 500, and an empty
    // vector sends nothing.
    constexpr std::size_t kRowsPerStatement = 1000;
    for (std::size_t start = 0; start < rows.size(); start += kRowsPerStatement) {
        const std::size_t end = std::min(rows.size(), start + kRowsPerStatement);
        std::string sql = head;
        PgParams params;
        // Numbering runs on across the rows of a batch: with 3 columns the first row is ($1, $2,
        // $3) and the second ($4, $5, $6). `bind` must therefore add exactly `columns` values per
        // row, in the order that `head` names them.
        int position = 1;
        for (std::size_t r = start; r < end; ++r) {
            sql += r == start ? " VALUES (" : ", (";
            for (int c = 0; c < columns; ++c) {
                sql += (c ? ", $" : "$") + std::to_string(position++);
            }
            sql += ')';
            bind(params, rows[r]);
        }
        // exec() would keep the long text and a prepared statement on the connection for each
        // batch size.
        db.execOnce(sql, params);
    }
}

} // namespace

// The pool's factory holds its own copy of the URI, since it opens connections after the
// constructor's arguments are gone. Session settings belong in the factory, so that later
// connections get them too.
PostgresBirdingStore::PostgresBirdingStore(std::string uri, std::size_t connections, StoreAccess access)
    : m_pool([uri, access] {
        auto db = std::make_unique<PgConnection>(uri);
        // The server itself then refuses every write on these connections.
        if (access == StoreAccess::ReadOnly)
            db->run("SET default_transaction_read_only = on");
        return db;
    }, connections)
{
    auto db = m_pool.lease();
    if (access == StoreAccess::ReadOnly) {
        // A read-only store cannot migrate, so it accepts an older schema and remembers which
        // columns it lacks; content() then avoids them.
        const int version = SchemaMigrations::checkReadable(*db);
        m_hasClientIds = version >= SchemaMigrations::kClientIdsVersion;
        m_hasPositions = version >= SchemaMigrations::kPositionsVersion;
    } else
        SchemaMigrations::apply(*db);
}

// `work` may run twice, so it must build its result from scratch and leave captured state alone.
// Its transaction ends inside the call, before the lease is given up. A PgError goes straight to
// the caller, since repeating a refused statement would not help.
template<typename Work>
auto PostgresBirdingStore::withConnection(Work &&work)
{
    for (int attempt = 0;; ++attempt) {
        // The lease is taken outside the try block, so a failure to get a connection is not
        // retried here.
        auto db = m_pool.lease();
        try {
            return work(*db);
        } catch (const CommitOutcomeUnknown &) {
            // This handler must stand before the one for the base class StoreUnavailable, which
            // would otherwise catch the exception and could run a create that had already been
            // written again.
            db.discard();
            m_pool.dropIdle();
            throw;
        } catch (const StoreUnavailable &) {
            db.discard();
            m_pool.dropIdle();
            // A reused connection may have died while idle, which says little about the server
            // now, so it earns one more attempt. Failure on a fresh connection, or on the second
            // attempt, is reported.
            if (!db.reused() || attempt > 0)
                throw;
        }
    }
}

bool PostgresBirdingStore::addAccount(std::string_view userId, std::string_view sessionDigest)
{
    return withConnection([&](PgConnection &db) {
        PgResult inserted = db.exec(
            "INSERT INTO accounts (user_id, session_hash) VALUES ($1, $2) ON CONFLICT (user_id) DO NOTHING"
            " RETURNING 1",
            PgParams().addText(userId).add(sessionDigest));
        // No row back means the user id was taken; the stored digest is left as it was.
        return inserted.rows() > 0;
    });
}

std::optional<std::string> PostgresBirdingStore::sessionDigest(std::string_view userId)
{
    return withConnection([&](PgConnection &db) -> std::optional<std::string> {
        PgResult row = db.exec("SELECT session_hash FROM accounts WHERE user_id = $1", PgParams().addText(userId));
        if (row.rows() == 0)
            return std::nullopt;
        return std::string(row.bytes(0, 0));
    });
}

PostgresBirdingStore::DigestAndStamp PostgresBirdingStore::sessionDigestAndChangeStamp(std::string_view userId)
{
    return withConnection([&](PgConnection &db) {
        // One statement, one snapshot: the stamp is as fresh as a read of its own.
        PgResult row = db.exec("SELECT (SELECT session_hash FROM accounts WHERE user_id = $1),"
                               " (SELECT coalesce(max(seq), 0)::int8 FROM tree_changes)",
                               PgParams().addText(userId));
        // The outer SELECT gives one row even for an unknown user: the digest is then NULL and
        // becomes nullopt, while the stamp is still valid.
        DigestAndStamp out;
        out.digest = row.optionalBytes(0, 0);
        out.stamp = static_cast<std::uint64_t>(row.integer(0, 1));
        return out;
    });
}

std::int64_t PostgresBirdingStore::accountCount()
{
    return withConnection([](PgConnection &db) { return db.exec("SELECT count(*) FROM accounts").integer(0, 0); });
}

// Returning before commit() is enough to abandon the create: the transaction's destructor rolls
// back and frees the write turn if it was taken.
CreateResult PostgresBirdingStore::createSite(const NewSite &site)
{
    try {
        return withConnection([&](PgConnection &db) -> CreateResult {
            PgTransaction transaction(db);
            // Looked up before the write turn, so a repeated create is answered without waiting
            // for other writers.
            if (auto earlier = madeEarlier(db, kSiteByClientId, site.clientId))
                return *earlier;
            if (!exists(db, "SELECT 1 FROM countries WHERE id = $1", site.country))
                return { CreateOutcome::UnknownCountry, 0 };
            takeWriteTurn(db);
            PgResult id = db.exec(
                "INSERT INTO sites (country_id, site, location, description, date, observations, client_id, latitude, longitude)"
                " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT (client_id) DO NOTHING RETURNING id",
                PgParams()
                    .add(site.country)
                    .add(site.site)
                    .add(site.location)
                    .add(site.description)
                    .add(site.date)
                    .add(site.observations)
                    .addOptionalText(site.clientId)
                    .addReal(latitudeOf(site.position))
                    .addReal(longitudeOf(site.position)));
            if (id.rows() == 0)
                return takenMeanwhile(db, kSiteByClientId, site.clientId);
            const std::int64_t siteIndex = id.integer(0, 0);
            // The first comment carries no client id: the site's id names the site.
            std::int64_t commentIndex = 0;
            // Without a first comment the index stays 0, which logChange() stores as NULL. One log
            // row covers the site and its comment.
            if (const auto comment = firstComment(site, siteIndex))
                commentIndex = insertComment(db, *comment).value_or(0);
            const std::uint64_t change = logChange(db, siteIndex, commentIndex);
            commit(transaction);
            return { CreateOutcome::Created, siteIndex, change };
        });
    } catch (const CommitOutcomeUnknown &) {
        // With no client id there is nothing to search by, so the caller has to learn that the
        // outcome is unknown.
        if (!site.clientId)
            throw;
        return afterLostCommit(kSiteByClientId, *site.clientId);
    }
}

// Follows the steps of createSite(), with the site as the record that must exist.
CreateResult PostgresBirdingStore::createComment(const NewComment &comment)
{
    try {
        return withConnection([&](PgConnection &db) -> CreateResult {
            PgTransaction transaction(db);
            if (auto earlier = madeEarlier(db, kCommentByClientId, comment.clientId))
                return *earlier;
            if (!exists(db, "SELECT 1 FROM sites WHERE id = $1", comment.site))
                return { CreateOutcome::UnknownSite, 0 };
            takeWriteTurn(db);
            const std::optional<std::int64_t> index = insertComment(db, comment);
            if (!index)
                return takenMeanwhile(db, kCommentByClientId, comment.clientId);
            // The log row names the site as well, because changesAfter() rereads whole sites and
            // not single comments.
            const std::uint64_t change = logChange(db, comment.site, *index);
            commit(transaction);
            return { CreateOutcome::Created, *index, change };
        });
    } catch (const CommitOutcomeUnknown &) {
        if (!comment.clientId)
            throw;
        return afterLostCommit(kCommentByClientId, *comment.clientId);
    }
}

// `lookup` must be the client id query for the kind of record being created. The result's change
// number stays 0, as the look-up does not read the log.
CreateResult PostgresBirdingStore::afterLostCommit(const char *lookup, const std::string &clientId)
{
    // Asked on a new connection: the broken one and every idle one are gone. A transaction
    // still being committed on the server shows as absent; a create sent again then waits
    // for it at the write turn and finds its record.
    std::optional<CreateResult> found
        = withConnection([&](PgConnection &db) { return madeEarlier(db, lookup, std::optional<std::string>(clientId)); });
    if (!found)
        throw StoreUnavailable("lost the database during COMMIT; the record is not there");
    found->repeat = false; // written by this create after all
    return *found;
}

namespace {

std::vector<StoreItem> readStoreItems(PgConnection &db)
{
    // A NULL in a text column comes out as an empty string, because bytes() has length 0 for it.
    PgResult rows = db.exec(
        "SELECT title, description, link, image1, image2, dvd, book, pack, id FROM store_items ORDER BY id");
    std::vector<StoreItem> items;
    items.reserve(static_cast<std::size_t>(rows.rows()));
    for (int r = 0; r < rows.rows(); ++r) {
        items.push_back({ std::string(rows.bytes(r, 0)), std::string(rows.bytes(r, 1)), std::string(rows.bytes(r, 2)),
                          std::string(rows.bytes(r, 3)), std::string(rows.bytes(r, 4)), std::string(rows.bytes(r, 5)),
                          std::string(rows.bytes(r, 6)), std::string(rows.bytes(r, 7)), rows.integer(r, 8) });
    }
    return items;
}

void readClientIds(PgConnection &db, std::vector<ClientIdRecord> &out)
{
    // Sites and comments are numbered separately, so site 7 and comment 7 can both exist; the kind
    // tells them apart.
    const std::pair<ClientIdRecord::Kind, const char *> queries[] = {
        { ClientIdRecord::Kind::Site, "SELECT id, client_id FROM sites WHERE client_id IS NOT NULL ORDER BY id" },
        { ClientIdRecord::Kind::Comment, "SELECT id, client_id FROM comments WHERE client_id IS NOT NULL ORDER BY id" },
    };
    for (const auto &[kind, sql] : queries) {
        PgResult rows = db.exec(sql);
        for (int r = 0; r < rows.rows(); ++r)
            out.push_back({ kind, rows.integer(r, 0), std::string(rows.bytes(r, 1)) });
    }
}

} // namespace

std::vector<StoreItem> PostgresBirdingStore::storeItems()
{
    return withConnection(readStoreItems);
}

BirdingContent PostgresBirdingStore::content(Parts parts)
{
    return withConnection([this, parts](PgConnection &db) {
        // Created inside the work, so a second attempt starts empty and does not append to rows
        // from the first.
        BirdingContent out;
        PgTransaction snapshot(db, kSnapshot);
        readTree(db, out, m_hasPositions);
        if (parts == Parts::Everything) {
            PgResult accounts = db.exec("SELECT user_id, session_hash, created_at FROM accounts ORDER BY user_id");
            for (int r = 0; r < accounts.rows(); ++r) {
                out.accounts.push_back({ std::string(accounts.bytes(r, 0)), std::string(accounts.bytes(r, 1)),
                                         std::string(accounts.bytes(r, 2)) });
            }
            out.storeItems = readStoreItems(db);
            if (m_hasClientIds)
                readClientIds(db, out.clientIds);
        }
        // The plain commit() is right for a read: a connection lost here gives StoreUnavailable,
        // which withConnection() may retry, as nothing was written.
        snapshot.commit();
        return out;
    });
}

// The number and the tree come from the same snapshot, so passing changeNumber to changesAfter()
// later neither skips a change nor needs a margin.
NumberedTree PostgresBirdingStore::numberedTree()
{
    return withConnection([](PgConnection &db) {
        NumberedTree out;
        PgTransaction snapshot(db, kSnapshot);
        out.changeNumber = static_cast<std::uint64_t>(db.exec(kNewestChange).integer(0, 0));
        readTree(db, out.content);
        snapshot.commit();
        return out;
    });
}

TreeChanges PostgresBirdingStore::changesAfter(std::uint64_t after)
{
    return withConnection([after](PgConnection &db) {
        TreeChanges out;
        PgTransaction snapshot(db, kSnapshot);
        out.newest = static_cast<std::uint64_t>(db.exec(kNewestChange).integer(0, 0));
        // Nothing to read; the destructor ends the snapshot with a ROLLBACK, which costs a
        // read-only transaction nothing.
        if (out.newest == after)
            return out;
        std::vector<ChangeRow> rows;
        if (out.newest > after) {
            // With `after` 10 and newest 13 this reads rows 11 to 13. Asking for one row beyond
            // kMaxChangeRows bounds the read and still shows a longer log apart from one exactly
            // at the limit.
            PgResult log = db.exec("SELECT seq, site_id FROM tree_changes WHERE seq > $1 AND seq <= $2 ORDER BY seq LIMIT $3",
                                   PgParams()
                                       .add(static_cast<std::int64_t>(after))
                                       .add(static_cast<std::int64_t>(out.newest))
                                       .add(static_cast<std::int64_t>(kMaxChangeRows + 1)));
            for (int r = 0; r < log.rows(); ++r) {
                // A NULL site_id is the kind of row fillIfEmpty() writes: something changed, but
                // no site is named.
                rows.push_back({ static_cast<std::uint64_t>(log.integer(r, 0)),
                                 log.isNull(r, 1) ? std::nullopt : std::optional<std::int64_t>(log.integer(r, 1)) });
            }
        }
        takeChangeRows(out, after, rows);
        if (!out.complete)
            return out;
        // The numbers travel as one text, "1,2,3", that the server splits.
        std::string list;
        for (const std::int64_t index : out.namedSites)
            list += (list.empty() ? "" : ",") + std::to_string(index);
        // Sending the ids as a single value keeps the SQL text the same for any number of sites,
        // so one prepared statement serves them all.
        PgResult sites = db.exec(std::string("SELECT ") + kSiteColumns
                                     + " FROM sites WHERE id = ANY (string_to_array($1, ',')::int8[]) ORDER BY id",
                                 PgParams().addText(list));
        for (int r = 0; r < sites.rows(); ++r)
            out.sites.push_back(siteRow(sites, r));
        // Fetches the full comment list of each named site, older comments included.
        PgResult comments = db.exec("SELECT id, site_id, author, comment, date FROM comments"
                                    " WHERE site_id = ANY (string_to_array($1, ',')::int8[]) ORDER BY site_id, id DESC",
                                    PgParams().addText(list));
        for (int r = 0; r < comments.rows(); ++r)
            out.comments.push_back(commentRow(comments, r));
        snapshot.commit();
        return out;
    });
}

bool PostgresBirdingStore::fillIfEmpty(const BirdingContent &content, EmptyRule rule)
{
    checkPositions(content);
    return withConnection([&](PgConnection &db) {
        PgTransaction transaction(db);
        // Processes starting together with sample data take turns, and each then sees
        // what the one before committed.
        db.run("SELECT pg_advisory_xact_lock(7386111)");
        // With EmptyRule::NoContent $1 is 1 and existing accounts do not count; otherwise they too
        // make the database non-empty.
        PgResult empty = db.exec(
            "SELECT NOT EXISTS (SELECT 1 FROM countries) AND NOT EXISTS (SELECT 1 FROM sites)"
            " AND NOT EXISTS (SELECT 1 FROM comments) AND NOT EXISTS (SELECT 1 FROM store_items)"
            " AND ($1 <> 0 OR NOT EXISTS (SELECT 1 FROM accounts))",
            PgParams().add(std::int64_t(rule == EmptyRule::NoContent)));
        if (empty.integer(0, 0) == 0)
            return false;

        // Rows go in before the rows that refer to them: countries, then sites, then comments. Any
        // failure on the way rolls the whole fill back, so no partly filled database is left.
        insertRows(db, "INSERT INTO accounts (user_id, session_hash, created_at)", 3, content.accounts,
                   [](PgParams &p, const AccountRecord &a) { p.addText(a.userId).add(a.sessionDigest).addText(a.createdAt); });
        insertRows(db, "INSERT INTO countries (id, name, map_url)", 3, content.countries,
                   [](PgParams &p, const CountryRecord &c) { p.add(c.index).add(c.name).add(c.mapUrl); });
        const ClientIdIndex clientIds(content.clientIds);
        insertRows(db, "INSERT INTO sites (id, country_id, site, location, description, map_url, date, observations, client_id,"
                       " latitude, longitude)",
                   11, content.sites, [&](PgParams &p, const SiteRecord &s) {
                       // These eleven values follow the column list above; addReal() and
                       // addOptionalText() keep absent ones NULL.
                       p.add(s.index).add(s.country).add(s.site).add(s.location).add(s.description).add(s.mapUrl)
                           .add(s.date).add(s.observations).addOptionalText(clientIds.site(s.index))
                           .addReal(latitudeOf(s.position)).addReal(longitudeOf(s.position));
                   });
        insertRows(db, "INSERT INTO comments (id, site_id, author, comment, date, client_id)", 6, content.comments,
                   [&](PgParams &p, const CommentRecord &m) {
                       p.add(m.index).add(m.site).add(m.author).add(m.comment).add(m.date)
                           .addOptionalText(clientIds.comment(m.index));
                   });
        insertRows(db, "INSERT INTO store_items (id, title, description, link, image1, image2, dvd, book, pack)", 9,
                   content.storeItems, [](PgParams &p, const StoreItem &i) {
                       p.add(i.index).add(i.title).add(i.description).add(i.link).add(i.image1).add(i.image2)
                           .add(i.dvd).add(i.book).add(i.pack);
                   });
        // Rows came with their numbers; new ones continue after the highest.
        for (const char *table : { "sites", "comments", "store_items" }) {
            // The final false makes the next generated id the given value itself: after a highest
            // id of 57 the next is 58, and an empty table starts at 1. Without this, the first
            // create would collide with a filled row.
            const std::string sql = std::string("SELECT setval(pg_get_serial_sequence('") + table
                + "', 'id'), coalesce(max(id), 0) + 1, false) FROM " + table;
            db.run(sql.c_str());
        }
        // Records came with numbers of their own: the log cannot say which, so a process
        // holding the tree reads it whole.
        takeWriteTurn(db);
        // Both site_id and comment_id stay NULL here. The write turn comes after the fill lock,
        // and creates take just the write turn, so the two cannot wait for each other in a circle.
        db.run("INSERT INTO tree_changes (seq) SELECT coalesce(max(seq), 0) + 1 FROM tree_changes");
        // If the result is lost, the exception reaches the caller; a second run could find the
        // tables filled by the first and wrongly answer false.
        commit(transaction);
        return true;
    });
}

// A single statement has its own snapshot, so no transaction is needed. The value is on the same
// scale as NumberedTree::changeNumber and TreeChanges::newest.
std::uint64_t PostgresBirdingStore::changeStamp()
{
    return withConnection([](PgConnection &db) { return static_cast<std::uint64_t>(db.exec(kNewestChange).integer(0, 0)); });
}

} // namespace tarvelo::server
