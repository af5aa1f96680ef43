#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace tarvelo::server {

// A statement PostgreSQL refused (constraint, syntax), with its SQLSTATE.
class PgError : public std::runtime_error
{
public:
    PgError(const std::string &message, std::string sqlState)
        : std::runtime_error(message)
        , m_sqlState(std::move(sqlState))
    {
    }
    [[nodiscard]] const std::string &sqlState() const { return m_sqlState; }

private:
    std::string m_sqlState;
};

// The values of one statement's $1, $2, ... in order. Texts travel as bytea in binary
// form, so any bytes (a NUL included) arrive unchanged; numbers travel as decimal text.
class PgParams
{
public:
    PgParams &add(std::int64_t number);
    PgParams &add(std::string_view bytes);
    PgParams &add(const std::string &bytes) { return add(std::string_view(bytes)); }
    PgParams &add(const char *bytes) { return add(std::string_view(bytes)); }
    PgParams &add(const std::optional<std::string> &bytes);
    // For TEXT columns (user ids, timestamps, client ids): sent as text.
    PgParams &addText(std::string_view text);
    PgParams &addOptionalText(const std::optional<std::string> &text);
    // A float8, sent as the shortest decimal text that reads back as the same double.
    PgParams &addReal(std::optional<double> number);

    [[nodiscard]] int count() const { return static_cast<int>(m_values.size()); }

private:
    friend class PgConnection;
    std::vector<std::string> m_values;
    std::vector<bool> m_null;
    std::vector<unsigned> m_types;
    std::vector<int> m_formats;
};

// A finished query's rows, in binary form.
class PgResult
{
public:
    explicit PgResult(pg_result *result);
    ~PgResult();
    PgResult(PgResult &&other) noexcept;
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;
    PgResult &operator=(PgResult &&) = delete;

    [[nodiscard]] int rows() const;
    [[nodiscard]] bool isNull(int row, int column) const;
    // An int2, int4, int8 or bool column.
    [[nodiscard]] std::int64_t integer(int row, int column) const;
    // A float8 column.
    [[nodiscard]] double real(int row, int column) const;
    // A bytea or text column; valid while the result lives.
    [[nodiscard]] std::string_view bytes(int row, int column) const;
    [[nodiscard]] std::optional<std::string> optionalBytes(int row, int column) const;

private:
    pg_result *m_result = nullptr;
};

// One libpq connection, used by one thread at a time. Every failure to reach the server
// (at connect, or a connection lost later) throws StoreUnavailable; a refused statement
// throws PgError.
class PgConnection
{
public:
    // `uri` is a libpq connection URI; it may hold a password and is never shown.
    explicit PgConnection(const std::string &uri);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // Runs fixed SQL written in this program (several statements allowed, no values).
    void run(const char *sql);
    // One statement with bound values; rows come back in binary form. The statement is
    // prepared on first use and kept for this connection, so the server parses and plans
    // it once.
    PgResult exec(std::string_view sql, const PgParams &params = {});
    // The same for a statement built for one use (a batch of rows): not kept.
    PgResult execOnce(std::string_view sql, const PgParams &params);
    // The value in use of a connection option ("keepalives", "connect_timeout", ...);
    // empty when unset. Never asked for the password.
    [[nodiscard]] std::string option(std::string_view keyword) const;

private:
    [[noreturn]] void fail(pg_result *result, const char *what);

    pg_result *send(const char *statement, const PgParams &params, bool prepared);
    PgResult checked(pg_result *result);

    pg_conn *m_conn = nullptr;
    std::unordered_map<std::string, std::string> m_prepared; // SQL -> statement name
};

// Holds a transaction; rolls it back unless commit() was reached.
class PgTransaction
{
public:
    explicit PgTransaction(PgConnection &db, const char *begin = "BEGIN");
    ~PgTransaction();
    PgTransaction(const PgTransaction &) = delete;
    PgTransaction &operator=(const PgTransaction &) = delete;

    void commit();

private:
    PgConnection &m_db;
    bool m_open = true;
};

} // namespace tarvelo::server
