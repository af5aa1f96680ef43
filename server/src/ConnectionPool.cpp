#include "ConnectionPool.h"

#include <utility>

namespace tarvelo::server {

ConnectionPool::Lease::Lease(ConnectionPool &pool, std::unique_ptr<SqliteDatabase> db)
    : m_pool(pool)
    , m_db(std::move(db))
{
}

ConnectionPool::Lease::~Lease()
{
    m_pool.giveBack(std::move(m_db));
}

ConnectionPool::ConnectionPool(std::string path)
    : m_path(std::move(path))
{
}

ConnectionPool::Lease ConnectionPool::lease()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            auto db = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(*this, std::move(db));
        }
    }
    // Opening happens outside the lock; it touches the file system.
    return Lease(*this, std::make_unique<SqliteDatabase>(m_path));
}

void ConnectionPool::giveBack(std::unique_ptr<SqliteDatabase> db)
{
    std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(db));
}

} // namespace tarvelo::server
