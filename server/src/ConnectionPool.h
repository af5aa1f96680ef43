#pragma once

#include "StoreUnavailable.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tarvelo::server {

// Hands each request thread a database connection of its own and takes it back
// afterwards. At most `limit` connections exist at once; connections open on demand.
template<typename Connection>
class ConnectionPool
{
public:
    using Opener = std::function<std::unique_ptr<Connection>()>;

    // A borrowed connection; goes back to the pool when the lease ends, unless it was
    // discarded (found broken).
    class Lease
    {
    public:
        Lease(ConnectionPool &pool, std::unique_ptr<Connection> db, bool reused)
            : m_pool(pool)
            , m_db(std::move(db))
            , m_reused(reused)
        {
        }
        ~Lease() { m_pool.giveBack(std::move(m_db), m_discarded); }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;

        Connection &operator*() const { return *m_db; }
        Connection *operator->() const { return m_db.get(); }
        // True when the connection had served before: it may have gone stale meanwhile.
        [[nodiscard]] bool reused() const { return m_reused; }
        void discard() { m_discarded = true; }

    private:
        ConnectionPool &m_pool;
        std::unique_ptr<Connection> m_db;
        bool m_reused = false;
        bool m_discarded = false;
    };

    ConnectionPool(Opener open, std::size_t limit)
        : m_open(std::move(open))
        , m_limit(limit == 0 ? 1 : limit)
    {
    }

    // Reuses an idle connection or opens a new one; waits while all are lent out.
    [[nodiscard]] Lease lease()
    {
        std::unique_lock lock(m_mutex);
        const bool ready = m_available.wait_for(lock, std::chrono::seconds(30),
                                                [this] { return !m_idle.empty() || m_count < m_limit; });
        if (!ready)
            throw StoreUnavailable("every database connection stayed busy for 30 s");
        if (!m_idle.empty()) {
            auto db = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(*this, std::move(db), true);
        }
        ++m_count;
        lock.unlock();
        // Opening happens outside the lock: it touches the file system or the network.
        try {
            return Lease(*this, m_open(), false);
        } catch (...) {
            giveBack(nullptr, true);
            throw;
        }
    }

    // Closes every idle connection: after one was found broken the others most likely
    // are too (the database restarted), and each would cost a failed request.
    void dropIdle()
    {
        std::lock_guard lock(m_mutex);
        m_count -= m_idle.size();
        m_idle.clear();
        m_available.notify_all();
    }

private:
    void giveBack(std::unique_ptr<Connection> db, bool discarded)
    {
        std::lock_guard lock(m_mutex);
        if (db && !discarded)
            m_idle.push_back(std::move(db));
        else
            --m_count;
        m_available.notify_one();
    }

    Opener m_open;
    std::size_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_available;
    std::vector<std::unique_ptr<Connection>> m_idle;
    std::size_t m_count = 0; // idle and lent out
};

} // namespace tarvelo::server
