#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace tarvelo::server {

class PrometheusText;

// What the HTTP layer counts for /metrics: answers by route and status, their time from a
// request's first byte to its answer (a histogram) and body bytes, and the connections
// open. Recording is a few relaxed atomic additions; only setting up a route takes a lock.
class HttpMetrics
{
public:
    // Upper bounds of the latency buckets, in seconds.
    static constexpr std::array<double, 14> kBuckets { 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                       0.1,    0.25,  0.5,    1,     2.5,   5,     10 };
    // Labels for answers no route gave: an unknown path or method, and requests the HTTP
    // layer refused before any route saw them (malformed, over a limit, out of time).
    static constexpr const char *kUnmatched = "unmatched";
    static constexpr const char *kRefused = "refused";

    // One route's counters.
    class Route
    {
    public:
        explicit Route(std::string label)
            : m_label(std::move(label))
        {
        }
        void record(int status, std::size_t bytes, double seconds);

    private:
        friend class HttpMetrics;
        std::string m_label;
        std::array<std::atomic<std::uint64_t>, 600> m_byStatus {}; // 0: a status out of range
        std::array<std::atomic<std::uint64_t>, kBuckets.size()> m_buckets {};
        std::atomic<std::uint64_t> m_overflow { 0 };
        std::atomic<std::uint64_t> m_count { 0 };
        std::atomic<std::uint64_t> m_nanoseconds { 0 };
        std::atomic<std::uint64_t> m_bytes { 0 };
    };

    // The counters of the route with this label, made on first use. The reference stays
    // valid for the object's life; for set-up, not for every request.
    [[nodiscard]] Route &route(const std::string &label);

    void connectionOpened() { m_open.fetch_add(1, std::memory_order_relaxed); }
    void connectionClosed()
    {
        m_open.fetch_sub(1, std::memory_order_relaxed);
        m_closed.fetch_add(1, std::memory_order_relaxed);
    }

    // A count that grows with every answer and every closed connection: how busy the
    // server is, between two readings.
    [[nodiscard]] std::uint64_t activity() const;

    // The families: tarvelo_http_requests_total, tarvelo_http_request_duration_seconds,
    // tarvelo_http_response_bytes_total, tarvelo_http_open_connections.
    void write(PrometheusText &out) const;

private:
    mutable std::mutex m_mutex;
    std::deque<Route> m_routes;
    std::atomic<std::int64_t> m_open { 0 };
    std::atomic<std::uint64_t> m_closed { 0 };
};

} // namespace tarvelo::server
