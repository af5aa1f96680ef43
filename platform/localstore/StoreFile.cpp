#include "localstore/StoreFile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// Codes that say the file itself is not a readable store; anything else (busy, no access,
// disk full) is a condition of the moment and leaves the file alone.
bool meansUnreadable(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

QString errorText(sqlite3 *db, int rc)
{
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// A prepared statement that finalises itself.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    [[nodiscard]] int prepareResult() const { return m_rc; }
    [[nodiscard]] sqlite3_stmt *get() const { return m_stmt; }

private:
    sqlite3_stmt *m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

int lockTimeoutMs = 5000;

int exec(sqlite3 *db, const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Codes that say the file can be read but not written here (a read-only folder or file, a
// read-only file system): the store is then opened for reading only.
bool meansNotWritable(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
}

// Past this size the write-ahead log is cut back after a checkpoint: one synchronisation
// writes the whole tree into it, and without a limit the file keeps its largest size.
constexpr const char *kJournalSizeLimit = "PRAGMA journal_size_limit = 4194304";

// A member of a site's head as the search index reads it; nothing for a head that is not JSON,
// so a damaged piece is left out of the index rather than failing the write that adds it.
#define SITE_TEXT(head, member) "CASE WHEN json_valid(" head ") THEN json_extract(" head ", '$." member "') END"

// One migration per schema version, each applied in its own transaction together with the
// version bump. Index i brings a file from version i to version i + 1.
constexpr std::array<const char *, StoreFile::SchemaVersion> migrations = {
    // Entries keep their bytes as text so that the store stays readable with the sqlite3 tool.
    "CREATE TABLE entries (name TEXT PRIMARY KEY NOT NULL, bytes TEXT NOT NULL)",
    // The country tree's sites, one row each, named by an index entry. SQLite reads a row's
    // columns in order, so the small ones come first and the comments, the bulk, last.
    // AUTOINCREMENT keeps ids from being handed out twice: a write that keeps a list of
    // pieces can then tell the pieces added after the list was made by their ids.
    "CREATE TABLE site_pieces (id INTEGER PRIMARY KEY AUTOINCREMENT, country TEXT NOT NULL, site TEXT NOT NULL, "
    "comments_at INTEGER, head TEXT NOT NULL, findings BLOB NOT NULL, comments BLOB NOT NULL)",
    // A full-text index of the sites' names and locations, over a table of those texts as
    // plain columns (the index keeps no copy of its own). Triggers keep both to the pieces,
    // row for row in the same transactions, so they name exactly the pieces the file holds,
    // after a crash too. What a file of schema 2 holds is indexed here.
    "CREATE TABLE site_search_text (piece INTEGER PRIMARY KEY, site TEXT, location TEXT);"
    "CREATE VIRTUAL TABLE site_search USING fts5(site, location, content='site_search_text', content_rowid='piece', "
    "tokenize='unicode61 remove_diacritics 2', prefix='1 2 3');"
    "CREATE TRIGGER site_search_text_add AFTER INSERT ON site_search_text BEGIN "
    "INSERT INTO site_search (rowid, site, location) VALUES (new.piece, new.site, new.location); END;"
    "CREATE TRIGGER site_search_text_drop AFTER DELETE ON site_search_text BEGIN "
    "INSERT INTO site_search (site_search, rowid, site, location) VALUES ('delete', old.piece, old.site, old.location); END;"
    "CREATE TRIGGER site_piece_add AFTER INSERT ON site_pieces BEGIN "
    "INSERT INTO site_search_text (piece, site, location) VALUES (new.id, " SITE_TEXT("new.head", "site") ", "
    SITE_TEXT("new.head", "location") "); END;"
    "CREATE TRIGGER site_piece_drop AFTER DELETE ON site_pieces BEGIN "
    "DELETE FROM site_search_text WHERE piece = old.id; END;"
    "CREATE TRIGGER site_piece_change AFTER UPDATE OF id, head ON site_pieces BEGIN "
    "DELETE FROM site_search_text WHERE piece = old.id;"
    "INSERT INTO site_search_text (piece, site, location) VALUES (new.id, " SITE_TEXT("new.head", "site") ", "
    SITE_TEXT("new.head", "location") "); END;"
    "INSERT INTO site_search_text (piece, site, location) SELECT id, " SITE_TEXT("head", "site") ", "
    SITE_TEXT("head", "location") " FROM site_pieces",
};
#undef SITE_TEXT

// A copy of SQLite's bytes with room behind them, zeroed, so that a parser that reads past the
// end can use them in place.
std::string paddedCopy(const void *bytes, std::size_t size)
{
    std::string out;
    out.reserve(size + StoreFile::SpareBytes);
    out.resize(size + StoreFile::SpareBytes);
    if (bytes)
        std::memcpy(out.data(), bytes, size);
    out.resize(size);
    return out;
}

std::string columnText(sqlite3_stmt *st, int column)
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(st, column));
    return std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
}

} // namespace

StoreFile::StoreFile(QString path) : m_path(std::move(path)) {}

StoreFile::~StoreFile() { close(); }

void StoreFile::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_readOnly = false;
    m_noEntriesTable = false;
    m_holdsPieces = false;
    m_maxPieceIdAtOpen = 0;
    m_minPieceId = 0;
    m_lastCode = SQLITE_OK;
}

void StoreFile::readPieceBounds()
{
    if (!m_holdsPieces)
        return;
    Statement st(m_db, "SELECT coalesce(max(id), 0), coalesce(min(id), 0) FROM site_pieces");
    if (st.prepareResult() == SQLITE_OK && sqlite3_step(st.get()) == SQLITE_ROW) {
        m_maxPieceIdAtOpen = std::max<std::int64_t>(0, sqlite3_column_int64(st.get(), 0));
        m_minPieceId = std::min<std::int64_t>(0, sqlite3_column_int64(st.get(), 1));
    }
}

bool StoreFile::open(std::map<std::string, std::string> &entries)
{
    entries.clear();
    QString reason;
    const Outcome first = openAndRead(entries, reason);
    if (first == Outcome::Ok)
        return true;
    entries.clear();
    close();
    if (m_notWritable) {
        // Reading may still work where writing does not (a read-only folder): the stored
        // tree is shown, and what this run changes stays in memory.
        QString readOnlyReason;
        if (openReadOnly(entries, readOnlyReason) == Outcome::Ok) {
            qWarning().noquote()
                << QStringLiteral("tarvelo: the offline store %1 cannot be written (%2); showing what it holds, changes stay in memory")
                       .arg(m_path, reason);
            return true;
        }
        entries.clear();
        close();
    }
    if (first == Outcome::Failed) {
        qWarning().noquote() << QStringLiteral("tarvelo: cannot open the offline store %1 (%2); keeping its data in memory only")
                                    .arg(m_path, reason);
        return false;
    }
    const QString aside = moveAside();
    if (aside.isEmpty()) {
        qWarning().noquote()
            << QStringLiteral("tarvelo: the offline store %1 is unreadable (%2) and could not be moved aside; keeping its data in memory only")
                   .arg(m_path, reason);
        return false;
    }
    qWarning().noquote() << QStringLiteral("tarvelo: the offline store %1 is unreadable (%2); moved it to %3 and started empty")
                                .arg(m_path, reason, aside);
    QString again;
    if (openAndRead(entries, again) == Outcome::Ok)
        return true;
    entries.clear();
    close();
    qWarning().noquote() << QStringLiteral("tarvelo: cannot create the offline store %1 (%2); keeping its data in memory only")
                                .arg(m_path, again);
    return false;
}

StoreFile::Outcome StoreFile::openAndRead(std::map<std::string, std::string> &entries, QString &reason)
{
    close();
    m_notWritable = false;
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath())) {
        reason = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
        return Outcome::Failed;
    }
    const int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        reason = errorText(m_db, rc);
        m_notWritable = meansNotWritable(rc) && info.exists();
        close();
        return meansUnreadable(rc) ? Outcome::Unreadable : Outcome::Failed;
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Another process of the app (the headless tool, a second test process) may hold the lock
    // for a moment; waiting is better than reporting a failure.
    sqlite3_busy_timeout(m_db, lockTimeoutMs);
    Outcome outcome = prepareSchema(reason);
    if (outcome == Outcome::Ok)
        outcome = readEntries(entries, reason);
    if (outcome == Outcome::Ok)
        readPieceBounds();
    if (outcome == Outcome::Failed && m_lastCode != SQLITE_OK)
        m_notWritable = meansNotWritable(m_lastCode);
    return outcome;
}

StoreFile::Outcome StoreFile::openReadOnly(std::map<std::string, std::string> &entries, QString &reason)
{
    // A log left by a run that ended abruptly can be read where it lies; where it cannot
    // (no index file and no right to make one), the file alone holds the last checkpointed copy.
    const QByteArray url = QUrl::fromLocalFile(QFileInfo(m_path).absoluteFilePath()).toEncoded();
    for (const char *mode : {"?mode=ro", "?immutable=1"}) {
        close();
        m_readOnly = true;
        const int rc = sqlite3_open_v2((url + mode).constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK) {
            reason = errorText(m_db, rc);
            continue;
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, lockTimeoutMs);
        Outcome outcome = prepareSchema(reason);
        if (outcome == Outcome::Ok)
            outcome = readEntries(entries, reason);
        if (outcome == Outcome::Ok) {
            readPieceBounds();
            return outcome;
        }
        entries.clear();
    }
    close();
    return Outcome::Failed;
}

StoreFile::Outcome StoreFile::prepareSchema(QString &reason)
{
    auto failed = [&](int rc) {
        reason = errorText(m_db, rc);
        m_lastCode = rc;
        return meansUnreadable(rc) ? Outcome::Unreadable : Outcome::Failed;
    };

    int version = 0;
    {
        Statement st(m_db, "PRAGMA user_version");
        if (st.prepareResult() != SQLITE_OK)
            return failed(st.prepareResult());
        const int rc = sqlite3_step(st.get());
        if (rc != SQLITE_ROW)
            return failed(rc);
        version = sqlite3_column_int(st.get(), 0);
    }
    if (version > SchemaVersion) {
        reason = QStringLiteral("written by a newer version of the app, schema %1").arg(version);
        return Outcome::Unreadable;
    }
    {
        // Damage in pages a later write would touch shows here rather than in the middle of
        // a synchronisation.
        Statement st(m_db, "PRAGMA quick_check(1)");
        if (st.prepareResult() != SQLITE_OK)
            return failed(st.prepareResult());
        const int rc = sqlite3_step(st.get());
        if (rc != SQLITE_ROW)
            return failed(rc);
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0));
        if (!text || qstrcmp(text, "ok") != 0) {
            reason = QStringLiteral("damaged: %1").arg(QString::fromUtf8(text ? text : "no answer"));
            return Outcome::Unreadable;
        }
    }
    // Everything that decides whether the file is ours comes before the first change to it,
    // so a file that is moved aside leaves exactly as it was found.
    if (version == 0) {
        Statement st(m_db, "SELECT count(*) FROM sqlite_master");
        if (st.prepareResult() != SQLITE_OK)
            return failed(st.prepareResult());
        const int rc = sqlite3_step(st.get());
        if (rc != SQLITE_ROW)
            return failed(rc);
        if (sqlite3_column_int(st.get(), 0) != 0) {
            reason = QStringLiteral("an SQLite file of another kind");
            return Outcome::Unreadable;
        }
    } else {
        // Our version number but not our tables: not a store this code can read.
        struct Probe {
            int since;
            const char *sql;
        };
        for (const Probe probe : {Probe{1, "SELECT name, bytes FROM entries LIMIT 0"},
                                  Probe{2, "SELECT id, country, site, comments_at, head, findings, comments FROM site_pieces LIMIT 0"},
                                  Probe{3, "SELECT piece, site, location FROM site_search_text LIMIT 0"},
                                  Probe{3, "SELECT rowid, site, location FROM site_search LIMIT 0"}}) {
            if (version < probe.since)
                continue;
            Statement st(m_db, probe.sql);
            if (const int rc = st.prepareResult(); rc != SQLITE_OK) {
                reason = errorText(m_db, rc);
                return (rc & 0xff) == SQLITE_ERROR || meansUnreadable(rc) ? Outcome::Unreadable : Outcome::Failed;
            }
        }
    }

    if (m_readOnly) {
        // Nothing is changed: a file of an older schema, or a new empty one, is read as it is.
        m_noEntriesTable = version == 0;
        m_holdsPieces = version >= 2;
        return Outcome::Ok;
    }

    // A write-ahead log with full synchronisation: a commit is on the device when it returns,
    // and a power cut leaves either the previous or the new copy.
    exec(m_db, "PRAGMA journal_mode=WAL");
    if (const int rc = exec(m_db, "PRAGMA synchronous=FULL"); rc != SQLITE_OK)
        return failed(rc);
    exec(m_db, kJournalSizeLimit);
    // A piece replaced in place (INSERT OR REPLACE) must leave the search index through its
    // delete trigger, which SQLite runs for such a replacement only with this on.
    if (const int rc = exec(m_db, "PRAGMA recursive_triggers = ON"); rc != SQLITE_OK)
        return failed(rc);
    // A run that ended between a commit and its checkpoint leaves the log full; folding it
    // into the file now keeps the log from growing by one tree per interrupted run. Another
    // process reading at this moment only makes it partial (SQLITE_BUSY), which is fine.
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);

    for (int v = version; v < SchemaVersion; ++v) {
        if (const int rc = exec(m_db, "BEGIN IMMEDIATE"); rc != SQLITE_OK)
            return failed(rc);
        int rc = exec(m_db, migrations[static_cast<std::size_t>(v)]);
        if (rc == SQLITE_OK) {
            const QByteArray bump = "PRAGMA user_version = " + QByteArray::number(v + 1);
            rc = exec(m_db, bump.constData());
        }
        if (rc == SQLITE_OK)
            rc = exec(m_db, "COMMIT");
        if (rc != SQLITE_OK) {
            const Outcome outcome = failed(rc);
            exec(m_db, "ROLLBACK");
            return outcome;
        }
    }
    m_holdsPieces = true;
    return Outcome::Ok;
}

StoreFile::Outcome StoreFile::readEntries(std::map<std::string, std::string> &entries, QString &reason)
{
    if (m_noEntriesTable)
        return Outcome::Ok;
    // Large entries (written in pieces, so held as blobs, whose length SQLite knows without
    // reading them) are only named here: the one that will be replaced is never read.
    Statement st(m_db, "SELECT name, CASE WHEN deferred THEN NULL ELSE bytes END, deferred FROM "
                       "(SELECT name, bytes, typeof(bytes) = 'blob' AND length(bytes) > ?1 AS deferred FROM entries)");
    if (st.prepareResult() != SQLITE_OK) {
        const int rc = st.prepareResult();
        reason = errorText(m_db, rc);
        return meansUnreadable(rc) ? Outcome::Unreadable : Outcome::Failed;
    }
    sqlite3_bind_int64(st.get(), 1, static_cast<sqlite3_int64>(IncrementalWriteBytes));
    m_deferred.clear();
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        const auto *name = static_cast<const char *>(sqlite3_column_blob(st.get(), 0));
        const int nameSize = sqlite3_column_bytes(st.get(), 0);
        std::string entry(name ? name : "", static_cast<std::size_t>(nameSize));
        if (sqlite3_column_int(st.get(), 2)) {
            m_deferred.push_back(std::move(entry));
            continue;
        }
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(st.get(), 1));
        const int size = sqlite3_column_bytes(st.get(), 1);
        entries[std::move(entry)] = std::string(bytes ? bytes : "", static_cast<std::size_t>(size));
    }
    if (rc != SQLITE_DONE) {
        reason = errorText(m_db, rc);
        m_lastCode = rc;
        return meansUnreadable(rc) ? Outcome::Unreadable : Outcome::Failed;
    }
    return Outcome::Ok;
}

void StoreFile::setLockTimeout(int milliseconds) { lockTimeoutMs = milliseconds; }

std::optional<std::string> StoreFile::readEntry(const std::string &entry)
{
    if (!m_db)
        return std::nullopt;
    Statement st(m_db, "SELECT bytes FROM entries WHERE name = ?1");
    if (st.prepareResult() != SQLITE_OK)
        return std::nullopt;
    sqlite3_bind_text64(st.get(), 1, entry.data(), entry.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (sqlite3_step(st.get()) != SQLITE_ROW)
        return std::nullopt;
    return paddedCopy(sqlite3_column_blob(st.get(), 0), static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 0)));
}

int StoreFile::fillInPlace(const char *table, const char *column, long long rowid, const std::string &bytes)
{
    sqlite3_blob *blob = nullptr;
    int rc = sqlite3_blob_open(m_db, "main", table, column, rowid, 1, &blob);
    constexpr std::size_t Chunk = 1 << 20;
    for (std::size_t at = 0; rc == SQLITE_OK && at < bytes.size(); at += Chunk) {
        const std::size_t n = std::min(Chunk, bytes.size() - at);
        rc = sqlite3_blob_write(blob, bytes.data() + at, static_cast<int>(n), static_cast<int>(at));
    }
    const int closed = sqlite3_blob_close(blob);
    return rc == SQLITE_OK ? closed : rc;
}

bool StoreFile::write(const std::vector<Change> &changes, const PieceCleanup *pieces)
{
    if (!m_db)
        return false;
    if (m_readOnly)
        return false; // said once, when it was opened
    sqlite3_busy_timeout(m_db, lockTimeoutMs);
    int rc = exec(m_db, "BEGIN IMMEDIATE");
    // Pieces kept in memory so far go in first, so that the entry naming them never lands
    // without them.
    if (rc == SQLITE_OK && pieces)
        rc = insertPieces(pieces->insert, true, nullptr);
    if (rc == SQLITE_OK) {
        Statement upsert(m_db, "INSERT OR REPLACE INTO entries (name, bytes) VALUES (?1, ?2)");
        Statement upsertZeroed(m_db, "INSERT OR REPLACE INTO entries (name, bytes) VALUES (?1, zeroblob(?2))");
        Statement remove(m_db, "DELETE FROM entries WHERE name = ?1");
        rc = upsert.prepareResult() != SQLITE_OK     ? upsert.prepareResult()
             : upsertZeroed.prepareResult() != SQLITE_OK ? upsertZeroed.prepareResult()
                                                       : remove.prepareResult();
        for (const Change &change : changes) {
            if (rc != SQLITE_OK)
                break;
            // A large entry goes in as a zeroed value filled in place: bound whole, SQLite
            // would first build a second copy of it in memory.
            const bool large = change.bytes && change.bytes->size() > IncrementalWriteBytes;
            sqlite3_stmt *st = !change.bytes ? remove.get() : large ? upsertZeroed.get() : upsert.get();
            sqlite3_reset(st);
            sqlite3_bind_text64(st, 1, change.entry.data(), change.entry.size(), SQLITE_STATIC, SQLITE_UTF8);
            if (large)
                sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(change.bytes->size()));
            else if (change.bytes)
                sqlite3_bind_text64(st, 2, change.bytes->data(), change.bytes->size(), SQLITE_STATIC, SQLITE_UTF8);
            rc = sqlite3_step(st);
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
            if (rc == SQLITE_OK && large)
                rc = fillInPlace("entries", "bytes", sqlite3_last_insert_rowid(m_db), *change.bytes);
        }
    }
    if (rc == SQLITE_OK && pieces && pieces->keep)
        rc = keepOnly(*pieces);
    if (rc == SQLITE_OK)
        rc = exec(m_db, "COMMIT");
    // The page cache now holds the pages just written, which the run reads back seldom if
    // ever: up to its whole size (megabytes) would otherwise stay with the process.
    sqlite3_db_release_memory(m_db);
    if (rc == SQLITE_OK) {
        for (const SitePiece *piece : pieces ? pieces->insert : std::vector<const SitePiece *>())
            m_minPieceId = std::min(m_minPieceId, piece->id);
        return true;
    }
    const QString reason = errorText(m_db, rc);
    if (!sqlite3_get_autocommit(m_db))
        exec(m_db, "ROLLBACK");
    qWarning().noquote() << QStringLiteral("tarvelo: could not write the offline store %1 (%2); the previous copy is kept")
                                .arg(m_path, reason);
    return false;
}

int StoreFile::insertPieces(const std::vector<const SitePiece *> &pieces, bool withIds, std::vector<std::int64_t> *ids)
{
    if (pieces.empty())
        return SQLITE_OK;
    // ?1 the id (null: a new one), ?7 the comments, or their size for a zeroed value filled
    // in place, as a large entry is.
    Statement whole(m_db, "INSERT OR REPLACE INTO site_pieces (id, country, site, comments_at, head, findings, comments) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    Statement zeroed(m_db, "INSERT OR REPLACE INTO site_pieces (id, country, site, comments_at, head, findings, comments) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, zeroblob(?7))");
    int rc = whole.prepareResult() != SQLITE_OK ? whole.prepareResult() : zeroed.prepareResult();
    for (const SitePiece *piece : pieces) {
        if (rc != SQLITE_OK)
            break;
        const bool large = piece->comments.size() > IncrementalWriteBytes;
        sqlite3_stmt *st = large ? zeroed.get() : whole.get();
        sqlite3_reset(st);
        if (withIds)
            sqlite3_bind_int64(st, 1, piece->id);
        else
            sqlite3_bind_null(st, 1);
        sqlite3_bind_text64(st, 2, piece->countryIndex.data(), piece->countryIndex.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_text64(st, 3, piece->siteIndex.data(), piece->siteIndex.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (piece->commentsAt == std::string::npos)
            sqlite3_bind_null(st, 4);
        else
            sqlite3_bind_int64(st, 4, static_cast<sqlite3_int64>(piece->commentsAt));
        sqlite3_bind_text64(st, 5, piece->head.data(), piece->head.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_blob64(st, 6, piece->findings.data(), piece->findings.size(), SQLITE_STATIC);
        if (large)
            sqlite3_bind_int64(st, 7, static_cast<sqlite3_int64>(piece->comments.size()));
        else
            sqlite3_bind_text64(st, 7, piece->comments.data(), piece->comments.size(), SQLITE_STATIC, SQLITE_UTF8);
        rc = sqlite3_step(st);
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        const sqlite3_int64 rowid = sqlite3_last_insert_rowid(m_db);
        if (rc == SQLITE_OK && large)
            rc = fillInPlace("site_pieces", "comments", rowid, piece->comments);
        if (rc == SQLITE_OK && ids)
            ids->push_back(rowid);
    }
    return rc;
}

int StoreFile::keepOnly(const PieceCleanup &pieces)
{
    int rc = exec(m_db, "CREATE TEMP TABLE IF NOT EXISTS kept_pieces (id INTEGER PRIMARY KEY)");
    if (rc == SQLITE_OK)
        rc = exec(m_db, "DELETE FROM temp.kept_pieces");
    if (rc != SQLITE_OK)
        return rc;
    {
        Statement keep(m_db, "INSERT OR IGNORE INTO temp.kept_pieces (id) VALUES (?1)");
        rc = keep.prepareResult();
        for (const std::int64_t id : *pieces.keep) {
            if (rc != SQLITE_OK)
                break;
            sqlite3_reset(keep.get());
            sqlite3_bind_int64(keep.get(), 1, id);
            rc = sqlite3_step(keep.get());
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        }
    }
    if (rc == SQLITE_OK) {
        // Negative ids came from memory and are all either kept or stale; of the others, only
        // those the list could know of go. What a killed run added is older than both.
        Statement drop(m_db, "DELETE FROM site_pieces WHERE (id < 0 OR id <= ?1) "
                             "AND id NOT IN (SELECT id FROM temp.kept_pieces)");
        rc = drop.prepareResult();
        if (rc == SQLITE_OK) {
            sqlite3_bind_int64(drop.get(), 1, std::max(pieces.bound, m_maxPieceIdAtOpen));
            rc = sqlite3_step(drop.get());
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        }
    }
    if (rc == SQLITE_OK)
        rc = exec(m_db, "DELETE FROM temp.kept_pieces");
    return rc;
}

std::optional<std::vector<std::int64_t>> StoreFile::addPieces(const std::vector<SitePiece> &pieces)
{
    if (!m_db || m_readOnly || !m_holdsPieces)
        return std::nullopt;
    std::vector<const SitePiece *> rows;
    rows.reserve(pieces.size());
    for (const SitePiece &piece : pieces)
        rows.push_back(&piece);
    std::vector<std::int64_t> ids;
    ids.reserve(pieces.size());
    sqlite3_busy_timeout(m_db, lockTimeoutMs);
    // Pieces count only once an entry names them, and that write syncs the log, these pages
    // with it; until then a power cut may take them without harm, so this commit need not wait
    // for the device.
    exec(m_db, "PRAGMA synchronous=NORMAL");
    int rc = exec(m_db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK)
        rc = insertPieces(rows, false, &ids);
    if (rc == SQLITE_OK)
        rc = exec(m_db, "COMMIT");
    const QString reason = rc == SQLITE_OK ? QString() : errorText(m_db, rc);
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(m_db))
        exec(m_db, "ROLLBACK");
    exec(m_db, "PRAGMA synchronous=FULL");
    sqlite3_db_release_memory(m_db);
    if (rc == SQLITE_OK)
        return ids;
    qWarning().noquote() << QStringLiteral("tarvelo: could not add to the offline store %1 (%2); keeping the new pieces in memory")
                                .arg(m_path, reason);
    return std::nullopt;
}

std::optional<std::vector<SitePiece>> StoreFile::readPieceHeads(const std::vector<std::int64_t> &ids)
{
    if (!m_db || !m_holdsPieces)
        return std::nullopt;
    Statement st(m_db, "SELECT country, site, comments_at, head FROM site_pieces WHERE id = ?1");
    if (st.prepareResult() != SQLITE_OK)
        return std::nullopt;
    std::vector<SitePiece> pieces;
    pieces.reserve(ids.size());
    for (const std::int64_t id : ids) {
        sqlite3_reset(st.get());
        sqlite3_bind_int64(st.get(), 1, id);
        if (sqlite3_step(st.get()) != SQLITE_ROW)
            return std::nullopt;
        SitePiece &piece = pieces.emplace_back();
        piece.id = id;
        piece.countryIndex = columnText(st.get(), 0);
        piece.siteIndex = columnText(st.get(), 1);
        piece.head = paddedCopy(sqlite3_column_blob(st.get(), 3), static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 3)));
        if (sqlite3_column_type(st.get(), 2) != SQLITE_NULL) {
            const sqlite3_int64 at = sqlite3_column_int64(st.get(), 2);
            // Written by us as an offset into the head; anything else is a damaged row.
            if (at < 0 || static_cast<std::uint64_t>(at) > piece.head.size())
                return std::nullopt;
            piece.commentsAt = static_cast<std::size_t>(at);
        }
    }
    return pieces;
}

std::optional<std::vector<std::string>> StoreFile::readPieceTexts(const std::vector<std::int64_t> &ids, PieceText which)
{
    if (!m_db || !m_holdsPieces)
        return std::nullopt;
    Statement st(m_db, which == PieceText::Comments ? "SELECT comments FROM site_pieces WHERE id = ?1"
                                                    : "SELECT findings FROM site_pieces WHERE id = ?1");
    if (st.prepareResult() != SQLITE_OK)
        return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(ids.size());
    for (const std::int64_t id : ids) {
        sqlite3_reset(st.get());
        sqlite3_bind_int64(st.get(), 1, id);
        if (sqlite3_step(st.get()) != SQLITE_ROW)
            return std::nullopt;
        texts.push_back(paddedCopy(sqlite3_column_blob(st.get(), 0), static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 0))));
    }
    return texts;
}

QString StoreFile::moveAside()
{
    close();
    const QString base = m_path + QStringLiteral(".unreadable-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo::exists(target + QStringLiteral("-wal")); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    if (QFileInfo::exists(m_path) && !QFile::rename(m_path, target))
        return {};
    // The log and lock files belong to the moved file: left behind, SQLite would apply an old
    // log to the new, empty file.
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString sibling = m_path + QLatin1String(suffix);
        if (QFileInfo::exists(sibling) && !QFile::rename(sibling, target + QLatin1String(suffix)))
            return {};
    }
    return target;
}

} // namespace platform
