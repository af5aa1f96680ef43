#include "StoreHealth.h"

#include "HttpRouter.h"
#include "StoreOutage.h"
#include "StoreUnavailable.h"

#include <exception>

namespace tarvelo::server {

StoreHealth::StoreHealth(std::function<void()> probe)
    : m_probe(std::move(probe))
    , m_watcher([this] { watch(); })
{
}

StoreHealth::~StoreHealth()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    m_watcher.join();
}

StoreHealth::Status StoreHealth::status()
{
    std::unique_lock lock(m_mutex);
    if (m_stopping)
        return { false, "stopping" };
    const auto now = Clock::now();
    if (m_checked != Clock::time_point {} && now - m_checked < kFreshFor)
        return m_last;
    if (m_probing) {
        // One probe at a time; the others take the last answer, unless the probe hangs.
        if (now - m_probeStarted >= kProbeLimit) {
            const auto waited = std::chrono::duration_cast<std::chrono::seconds>(now - m_probeStarted).count();
            return { false, "the database has not answered for " + std::to_string(waited) + " s" };
        }
        if (m_checked != Clock::time_point {})
            return m_last;
        m_probed.wait(lock, [this] { return !m_probing; });
        return m_last;
    }
    return probeNow(lock);
}

StoreHealth::Status StoreHealth::probeNow(std::unique_lock<std::mutex> &lock)
{
    m_probing = true;
    m_probeStarted = Clock::now();
    lock.unlock();
    Status result { true, {} };
    try {
        m_probe();
        StoreOutage::answered();
    } catch (const StoreUnavailable &e) {
        StoreOutage::probeFailed(e.what());
        // The detail (a host, a socket path) goes to the log, not to whoever asks.
        result = { false, "the database cannot be reached" };
    } catch (const std::exception &) {
        result = { false, "the database answered with an error" };
    }
    lock.lock();
    m_probing = false;
    m_last = result;
    m_checked = Clock::now();
    m_probed.notify_all();
    return result;
}

void StoreHealth::stopping()
{
    std::lock_guard lock(m_mutex);
    m_stopping = true;
}

void StoreHealth::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_ending) {
        m_wake.wait_for(lock, kFreshFor, [this] { return m_ending; });
        if (m_ending || m_probing || Clock::now() - m_checked < kFreshFor)
            continue;
        lock.unlock();
        const bool down = StoreOutage::state().down;
        lock.lock();
        if (down && !m_ending && !m_probing)
            (void)probeNow(lock);
    }
}

void StoreHealth::serveOn(HttpRouter &router)
{
    router.get("/healthz", [this](const HttpRequest &, HttpResponse &res) {
        const Status s = status();
        res.status = s.serving ? 200 : 503;
        res.setHeader("Cache-Control", "no-store");
        res.setContent(s.serving ? std::string("ok\n") : s.reason + '\n', "text/plain; charset=utf-8");
    });
}

} // namespace tarvelo::server
