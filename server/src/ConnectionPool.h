#pragma once

#include "SqliteDatabase.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarvelo::server {

// Hands each request thread a database connection of its own and takes it back afterwards.
class ConnectionPool
{
public:
    // A borrowed connection; goes back to the pool when the lease ends.
    class Lease
    {
    public:
        Lease(ConnectionPool &pool, std::unique_ptr<SqliteDatabase> db);
        ~Lease();
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;

        SqliteDatabase &operator*() const { return *m_db; }
        SqliteDatabase *operator->() const { return m_db.get(); }

    private:
        ConnectionPool &m_pool;
        std::unique_ptr<SqliteDatabase> m_db;
    };

    explicit ConnectionPool(std::string path);

    // Reuses an idle connection or opens a new one.
    [[nodiscard]] Lease lease();
    [[nodiscard]] const std::string &path() const { return m_path; }

private:
    void giveBack(std::unique_ptr<SqliteDatabase> db);

    std::string m_path;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<SqliteDatabase>> m_idle;
};

} // namespace tarvelo::server
