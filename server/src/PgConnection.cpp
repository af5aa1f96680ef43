#include "PgConnection.h"

#include "StoreUnavailable.h"

#include <libpq-fe.h>

#include <bit>
#include <charconv>
#include <cstring>
#include <utility>

namespace tarvelo::server {

namespace {

// Type oids of the PostgreSQL catalogue that the parameters use.
constexpr unsigned kByteaOid = 17;
constexpr unsigned kInt8Oid = 20;
constexpr unsigned kTextOid = 25;
constexpr unsigned kFloat8Oid = 701;

// libpq's messages span lines ("...failed: ...\n\tIs the server running...?"); the
// server reports errors in one line each.
std::string oneLine(const char *message)
{
    std::string out;
    bool space = false;
    for (const char *p = message; p && *p; ++p) {
        if (*p == '\n' || *p == '\t' || *p == '\r' || *p == ' ') {
            space = !out.empty();
            continue;
        }
        if (space)
            out.push_back(' ');
        space = false;
        out.push_back(*p);
    }
    return out;
}

// SQLSTATEs that mean the server went away or is not ready yet, rather than that the
// statement was wrong: connection exceptions (08), shutdown and start-up (57P0x).
bool meansUnavailable(const char *state)
{
    if (!state)
        return false;
    return std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57P0", 4) == 0;
}

} // namespace

PgParams &PgParams::add(std::int64_t number)
{
    m_values.push_back(std::to_string(number));
    m_null.push_back(false);
    m_types.push_back(kInt8Oid);
    m_formats.push_back(0);
    return *this;
}

PgParams &PgParams::add(std::string_view bytes)
{
    m_values.emplace_back(bytes);
    m_null.push_back(false);
    m_types.push_back(kByteaOid);
    m_formats.push_back(1);
    return *this;
}

PgParams &PgParams::add(const std::optional<std::string> &bytes)
{
    if (bytes)
        return add(std::string_view(*bytes));
    m_values.emplace_back();
    m_null.push_back(true);
    m_types.push_back(kByteaOid);
    m_formats.push_back(1);
    return *this;
}

PgParams &PgParams::addText(std::string_view text)
{
    m_values.emplace_back(text);
    m_null.push_back(false);
    m_types.push_back(kTextOid);
    m_formats.push_back(0);
    return *this;
}

PgParams &PgParams::addOptionalText(const std::optional<std::string> &text)
{
    if (text)
        return addText(*text);
    m_values.emplace_back();
    m_null.push_back(true);
    m_types.push_back(kTextOid);
    m_formats.push_back(0);
    return *this;
}

PgParams &PgParams::addReal(std::optional<double> number)
{
    std::string text;
    if (number) {
        char buffer[32];
        text.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, *number).ptr);
    }
    m_values.push_back(std::move(text));
    m_null.push_back(!number);
    m_types.push_back(kFloat8Oid);
    m_formats.push_back(0);
    return *this;
}

PgResult::PgResult(pg_result *result)
    : m_result(result)
{
}

PgResult::~PgResult()
{
    PQclear(m_result);
}

PgResult::PgResult(PgResult &&other) noexcept
    : m_result(std::exchange(other.m_result, nullptr))
{
}

int PgResult::rows() const
{
    return PQntuples(m_result);
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}

std::int64_t PgResult::integer(int row, int column) const
{
    const auto *data = reinterpret_cast<const unsigned char *>(PQgetvalue(m_result, row, column));
    const int length = PQgetlength(m_result, row, column);
    // Binary form: big-endian two's complement of the column's width.
    std::uint64_t value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | data[i];
    if (length > 0 && length < 8 && (data[0] & 0x80))
        value |= ~std::uint64_t(0) << (8 * length);
    return static_cast<std::int64_t>(value);
}

double PgResult::real(int row, int column) const
{
    // Binary form: the IEEE 754 double, big-endian.
    const auto *data = reinterpret_cast<const unsigned char *>(PQgetvalue(m_result, row, column));
    if (PQgetlength(m_result, row, column) != 8)
        return 0;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | data[i];
    return std::bit_cast<double>(bits);
}

std::string_view PgResult::bytes(int row, int column) const
{
    return { PQgetvalue(m_result, row, column), static_cast<std::size_t>(PQgetlength(m_result, row, column)) };
}

std::optional<std::string> PgResult::optionalBytes(int row, int column) const
{
    if (isNull(row, column))
        return std::nullopt;
    return std::string(bytes(row, column));
}

PgConnection::PgConnection(const std::string &uri)
{
    // Our time limits come first, so the URI's own settings win over them. A server
    // that does not answer must not hold a request thread for long. statement_timeout
    // runs on the server, so it cannot help when the server's host drops off the network
    // without closing its sockets: TCP keepalives find a silent peer while we wait for an
    // answer (10 s idle, then 3 probes 5 s apart), and tcp_user_timeout gives up on data
    // that the peer does not acknowledge within 30 s, instead of the kernel's retransmits
    // for a quarter of an hour. Both are ignored on a Unix socket.
    const char *keywords[] = { "connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count",
                               "tcp_user_timeout", "options", "application_name", "dbname", nullptr };
    const char *values[] = { "5", "1", "10", "5", "3", "30000",
                             "-c statement_timeout=30000 -c client_min_messages=warning", "tarvelo-server", uri.c_str(),
                             nullptr };
    m_conn = PQconnectdbParams(keywords, values, /*expand_dbname=*/1);
    if (!m_conn)
        throw StoreUnavailable("cannot reach the database: out of memory");
    if (PQstatus(m_conn) != CONNECTION_OK) {
        std::string message = "cannot reach the database: " + oneLine(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        throw StoreUnavailable(message);
    }
}

PgConnection::~PgConnection()
{
    PQfinish(m_conn);
}

std::string PgConnection::option(std::string_view keyword) const
{
    if (keyword == "password")
        return {};
    std::string value;
    PQconninfoOption *options = PQconninfo(m_conn);
    for (PQconninfoOption *o = options; o && o->keyword; ++o) {
        if (keyword == o->keyword && o->val)
            value = o->val;
    }
    PQconninfoFree(options);
    return value;
}

void PgConnection::fail(pg_result *result, const char *what)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string message = std::string(what) + ": " + oneLine(PQerrorMessage(m_conn));
    std::string sqlState = state ? state : "";
    PQclear(result);
    if (PQstatus(m_conn) != CONNECTION_OK || meansUnavailable(sqlState.c_str()))
        throw StoreUnavailable("lost the database: " + message);
    throw PgError(message, sqlState);
}

void PgConnection::run(const char *sql)
{
    pg_result *result = PQexec(m_conn, sql);
    const auto status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result, "statement failed");
    PQclear(result);
}

pg_result *PgConnection::send(const char *statement, const PgParams &params, bool prepared)
{
    std::vector<const char *> values;
    std::vector<int> lengths;
    values.reserve(params.m_values.size());
    lengths.reserve(params.m_values.size());
    for (std::size_t i = 0; i < params.m_values.size(); ++i) {
        values.push_back(params.m_null[i] ? nullptr : params.m_values[i].data());
        lengths.push_back(static_cast<int>(params.m_values[i].size()));
    }
    if (prepared) {
        return PQexecPrepared(m_conn, statement, params.count(), values.data(), lengths.data(),
                              params.m_formats.data(), /*resultFormat=*/1);
    }
    return PQexecParams(m_conn, statement, params.count(), params.m_types.data(), values.data(), lengths.data(),
                        params.m_formats.data(), /*resultFormat=*/1);
}

PgResult PgConnection::exec(std::string_view sql, const PgParams &params)
{
    std::string text(sql);
    auto known = m_prepared.find(text);
    if (known == m_prepared.end()) {
        std::string name = "tarvelo_" + std::to_string(m_prepared.size() + 1);
        pg_result *prepared = PQprepare(m_conn, name.c_str(), text.c_str(), params.count(), params.m_types.data());
        if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
            fail(prepared, "prepare failed");
        PQclear(prepared);
        known = m_prepared.emplace(std::move(text), std::move(name)).first;
    }
    return checked(send(known->second.c_str(), params, true));
}

PgResult PgConnection::execOnce(std::string_view sql, const PgParams &params)
{
    const std::string text(sql);
    return checked(send(text.c_str(), params, false));
}

PgResult PgConnection::checked(pg_result *result)
{
    const auto status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result, "query failed");
    return PgResult(result);
}

PgTransaction::PgTransaction(PgConnection &db, const char *begin)
    : m_db(db)
{
    m_db.run(begin);
}

PgTransaction::~PgTransaction()
{
    if (m_open) {
        try {
            m_db.run("ROLLBACK");
        } catch (const std::exception &) {
            // A lost connection rolls the transaction back on the server's side.
        }
    }
}

void PgTransaction::commit()
{
    m_open = false;
    m_db.run("COMMIT");
}

} // namespace tarvelo::server
