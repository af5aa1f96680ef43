#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tarvelo::server {

// A failed SQLite call, with the database's own message.
class SqliteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One prepared statement; every value from outside enters through a bound parameter.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) = delete;

    // Parameters are numbered from 1, as SQLite counts them.
    SqliteStatement &bind(int position, std::string_view text);
    SqliteStatement &bind(int position, const std::string &text) { return bind(position, std::string_view(text)); }
    SqliteStatement &bind(int position, const char *text) { return bind(position, std::string_view(text)); }
    SqliteStatement &bind(int position, const std::optional<std::string> &text);
    SqliteStatement &bind(int position, std::int64_t number);
    SqliteStatement &bindReal(int position, double number);
    SqliteStatement &bindBlob(int position, std::string_view bytes);
    SqliteStatement &bindNull(int position);

    // Steps once: true while rows come, false when done.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Clears the bindings and rewinds, so the statement can run again.
    void reset();

    [[nodiscard]] bool isNull(int column) const;
    [[nodiscard]] std::int64_t integer(int column) const;
    [[nodiscard]] double real(int column) const;
    // The text of a column; the view is valid until the next step or reset.
    [[nodiscard]] std::string_view text(int column) const;
    [[nodiscard]] std::optional<std::string_view> optionalText(int column) const;
    [[nodiscard]] std::string_view blob(int column) const;

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

// One connection to the server's database, used by one thread at a time.
class SqliteDatabase
{
public:
    enum class Access { ReadWrite, ReadOnly };
    // Opens (and creates) the file, turns on WAL, foreign keys and a busy timeout.
    // Read-only, the file must exist and is left as it is: its journal mode too.
    explicit SqliteDatabase(const std::string &path, Access access = Access::ReadWrite);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Runs fixed SQL written in this program (never text from outside).
    void exec(const char *sql);
    [[nodiscard]] SqliteStatement prepare(std::string_view sql);
    [[nodiscard]] std::int64_t lastInsertRowId() const;
    [[nodiscard]] int userVersion();
    void setUserVersion(int version);
    [[nodiscard]] sqlite3 *handle() const { return m_db; }

private:
    void switchToWal();

    sqlite3 *m_db = nullptr;
};

// Holds a write transaction; rolls it back unless commit() was reached.
class SqliteTransaction
{
public:
    // IMMEDIATE takes the write lock at once, so two writers wait for each
    // other (busy timeout) instead of failing half-way when upgrading a read lock.
    explicit SqliteTransaction(SqliteDatabase &db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    void commit();

private:
    SqliteDatabase &m_db;
    bool m_open = true;
};

// Holds a read transaction so several queries see one snapshot.
class SqliteReadSnapshot
{
public:
    explicit SqliteReadSnapshot(SqliteDatabase &db);
    ~SqliteReadSnapshot();
    SqliteReadSnapshot(const SqliteReadSnapshot &) = delete;
    SqliteReadSnapshot &operator=(const SqliteReadSnapshot &) = delete;

private:
    SqliteDatabase &m_db;
};

} // namespace tarvelo::server
