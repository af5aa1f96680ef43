#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tarvelo::server {

class HttpRouter;

// Whether the server can serve: GET /healthz answers 200 "ok" while the store answers a
// trivial query and 503 with a one-line reason otherwise. The query runs at most once per
// kFreshFor however often a load balancer asks, never touches the tree, and needs no
// session. While an outage lasts the store is also probed once per kFreshFor whether
// asked or not, so that StoreOutage sees its end.
class StoreHealth
{
public:
    static constexpr std::chrono::seconds kFreshFor { 1 };
    // A probe that has not come back after this long counts as a failure for the callers
    // that do not wait for it.
    static constexpr std::chrono::seconds kProbeLimit { 3 };

    // `probe` asks the store something trivial and throws when it does not answer.
    explicit StoreHealth(std::function<void()> probe);
    ~StoreHealth();
    StoreHealth(const StoreHealth &) = delete;
    StoreHealth &operator=(const StoreHealth &) = delete;

    struct Status
    {
        bool serving = false;
        std::string reason; // one line, empty while serving
    };
    [[nodiscard]] Status status();

    // From here on /healthz answers 503: the server is stopping, so a load balancer should
    // send nothing new.
    void stopping();

    // GET /healthz; the object must outlive the router.
    void serveOn(HttpRouter &router);

private:
    Status probeNow(std::unique_lock<std::mutex> &lock);
    void watch();

    using Clock = std::chrono::steady_clock;
    std::function<void()> m_probe;
    std::mutex m_mutex;
    std::condition_variable m_wake;   // the watcher's
    std::condition_variable m_probed; // a probe came back
    Status m_last;
    Clock::time_point m_checked {};
    Clock::time_point m_probeStarted {};
    bool m_probing = false;
    bool m_stopping = false;
    bool m_ending = false;
    std::thread m_watcher;
};

} // namespace tarvelo::server
