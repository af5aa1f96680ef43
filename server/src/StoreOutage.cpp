#include "StoreOutage.h"

#include "ServerLog.h"

#include <mutex>
#include <string>

namespace tarvelo::server {

namespace {

using Clock = std::chrono::steady_clock;

struct Tracker
{
    std::mutex mutex;
    bool down = false;
    Clock::time_point since;
    Clock::time_point counted; // when the last count was logged
    std::uint64_t failedInOutage = 0;
    std::uint64_t failedAtLastCount = 0;
    std::uint64_t outages = 0;
    std::uint64_t failedRequests = 0;
    Clock::duration downBefore {}; // of the outages that ended
};

Tracker &tracker()
{
    static Tracker t;
    return t;
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// With the tracker's mutex held.
void failed(Tracker &t, std::string_view reason, bool request)
{
    const auto now = Clock::now();
    if (!t.down) {
        t.down = true;
        t.since = now;
        t.counted = now;
        t.failedInOutage = 0;
        t.failedAtLastCount = 0;
        ++t.outages;
        ServerLog::line("database unavailable: %.*s; requests that need it fail until it answers again, counted "
                        "every %lld s",
                        int(reason.size()), reason.data(), static_cast<long long>(StoreOutage::kCountEvery.count()));
    }
    if (request) {
        ++t.failedInOutage;
        ++t.failedRequests;
    }
    if (now - t.counted >= StoreOutage::kCountEvery && t.failedInOutage != t.failedAtLastCount) {
        ServerLog::line("database still unavailable after %.0f s: %llu requests failed (%llu in the last %.0f s)",
                        seconds(now - t.since), static_cast<unsigned long long>(t.failedInOutage),
                        static_cast<unsigned long long>(t.failedInOutage - t.failedAtLastCount), seconds(now - t.counted));
        t.counted = now;
        t.failedAtLastCount = t.failedInOutage;
    }
}

} // namespace

void StoreOutage::requestFailed(std::string_view reason)
{
    Tracker &t = tracker();
    std::lock_guard lock(t.mutex);
    failed(t, reason, true);
}

void StoreOutage::probeFailed(std::string_view reason)
{
    Tracker &t = tracker();
    std::lock_guard lock(t.mutex);
    failed(t, reason, false);
}

void StoreOutage::answered()
{
    Tracker &t = tracker();
    std::lock_guard lock(t.mutex);
    if (!t.down)
        return;
    const auto lasted = Clock::now() - t.since;
    t.down = false;
    t.downBefore += lasted;
    ServerLog::line("database answering again after %.1f s unavailable: %llu requests failed meanwhile", seconds(lasted),
                    static_cast<unsigned long long>(t.failedInOutage));
}

StoreOutage::State StoreOutage::state()
{
    Tracker &t = tracker();
    std::lock_guard lock(t.mutex);
    State s;
    s.down = t.down;
    s.outages = t.outages;
    s.failedRequests = t.failedRequests;
    s.downFor = t.down ? Clock::now() - t.since : Clock::duration {};
    s.downTotal = t.downBefore + s.downFor;
    return s;
}

} // namespace tarvelo::server
