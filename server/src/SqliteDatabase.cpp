#include "SqliteDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace tarvelo::server {

namespace {

[[noreturn]] void fail(sqlite3 *db, const char *what)
{
    throw SqliteError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK)
        fail(db, what);
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3 *db, std::string_view sql)
    : m_db(db)
{
    check(db, sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr), "prepare");
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(other.m_db)
    , m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

SqliteStatement &SqliteStatement::bind(int position, std::string_view text)
{
    // SQLITE_TRANSIENT: SQLite copies the text, so the caller's buffer may go away.
    check(m_db, sqlite3_bind_text64(m_stmt, position, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
          "bind text");
    return *this;
}

SqliteStatement &SqliteStatement::bind(int position, const std::optional<std::string> &text)
{
    return text ? bind(position, std::string_view(*text)) : bindNull(position);
}

SqliteStatement &SqliteStatement::bind(int position, std::int64_t number)
{
    check(m_db, sqlite3_bind_int64(m_stmt, position, number), "bind integer");
    return *this;
}

SqliteStatement &SqliteStatement::bindReal(int position, double number)
{
    check(m_db, sqlite3_bind_double(m_stmt, position, number), "bind real");
    return *this;
}

SqliteStatement &SqliteStatement::bindBlob(int position, std::string_view bytes)
{
    check(m_db, sqlite3_bind_blob64(m_stmt, position, bytes.data(), bytes.size(), SQLITE_TRANSIENT), "bind blob");
    return *this;
}

SqliteStatement &SqliteStatement::bindNull(int position)
{
    check(m_db, sqlite3_bind_null(m_stmt, position), "bind null");
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, "step");
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

std::string_view SqliteStatement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? std::string_view(data, static_cast<std::size_t>(size)) : std::string_view();
}

std::optional<std::string_view> SqliteStatement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::string_view SqliteStatement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? std::string_view(data, static_cast<std::size_t>(size)) : std::string_view();
}

namespace {

// SQLite counts every allocation in process-wide statistics under one mutex, which the
// server's handler threads then take in turns on every query. Nothing here reads them.
// Must come before SQLite is first used; later it is refused and changes nothing.
void turnOffMemoryStatistics()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

} // namespace

SqliteDatabase::SqliteDatabase(const std::string &path, Access access)
{
    turnOffMemoryStatistics();
    // NOMUTEX: a connection is used by one thread at a time (the pool hands it out).
    const int flags = (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
        | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = std::string("cannot open database ") + path + ": "
            + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
        sqlite3_close(m_db);
        throw SqliteError(message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Writers queue behind each other rather than failing at once.
    sqlite3_busy_timeout(m_db, 10000);
    try {
        if (access == Access::ReadWrite)
            switchToWal();
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA foreign_keys=ON");
    } catch (...) {
        sqlite3_close_v2(m_db);
        throw;
    }
}

void SqliteDatabase::switchToWal()
{
    // Turning a new file to WAL needs it to itself for a moment, and SQLite answers a
    // connection that races another one for it with "busy" at once, not after the busy
    // timeout: servers that start together on a new file take turns here instead.
    for (int attempt = 0;; ++attempt) {
        const int rc = sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return;
        if ((rc & 0xff) != SQLITE_BUSY || attempt == 1000)
            fail(m_db, "PRAGMA journal_mode=WAL");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

SqliteDatabase::~SqliteDatabase()
{
    sqlite3_close_v2(m_db);
}

void SqliteDatabase::exec(const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(m_db);
        sqlite3_free(message);
        throw SqliteError(text);
    }
}

SqliteStatement SqliteDatabase::prepare(std::string_view sql)
{
    return SqliteStatement(m_db, sql);
}

std::int64_t SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDatabase::userVersion()
{
    auto stmt = prepare("PRAGMA user_version");
    return stmt.step() ? static_cast<int>(stmt.integer(0)) : 0;
}

void SqliteDatabase::setUserVersion(int version)
{
    // PRAGMA takes no bound parameters; the number is ours, not outside input.
    exec(("PRAGMA user_version=" + std::to_string(version)).c_str());
}

SqliteTransaction::SqliteTransaction(SqliteDatabase &db)
    : m_db(db)
{
    m_db.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    if (m_open) {
        try {
            m_db.exec("ROLLBACK");
        } catch (const SqliteError &) {
            // Nothing more to do: SQLite already rolled back when the error happened.
        }
    }
}

void SqliteTransaction::commit()
{
    m_db.exec("COMMIT");
    m_open = false;
}

SqliteReadSnapshot::SqliteReadSnapshot(SqliteDatabase &db)
    : m_db(db)
{
    m_db.exec("BEGIN DEFERRED");
}

SqliteReadSnapshot::~SqliteReadSnapshot()
{
    try {
        m_db.exec("COMMIT");
    } catch (const SqliteError &) {
    }
}

} // namespace tarvelo::server
