#include "HttpMetrics.h"

#include "PrometheusText.h"

#include <algorithm>

namespace tarvelo::server {

void HttpMetrics::Route::record(int status, std::size_t bytes, double seconds)
{
    constexpr auto relaxed = std::memory_order_relaxed;
    m_byStatus[status >= 100 && status < 600 ? std::size_t(status) : 0].fetch_add(1, relaxed);
    const auto bucket = std::lower_bound(kBuckets.begin(), kBuckets.end(), seconds);
    if (bucket == kBuckets.end())
        m_overflow.fetch_add(1, relaxed);
    else
        m_buckets[std::size_t(bucket - kBuckets.begin())].fetch_add(1, relaxed);
    m_count.fetch_add(1, relaxed);
    m_nanoseconds.fetch_add(std::uint64_t(std::max(0.0, seconds) * 1e9), relaxed);
    m_bytes.fetch_add(bytes, relaxed);
}

HttpMetrics::Route &HttpMetrics::route(const std::string &label)
{
    std::lock_guard lock(m_mutex);
    for (Route &r : m_routes) {
        if (r.m_label == label)
            return r;
    }
    return m_routes.emplace_back(label);
}

std::uint64_t HttpMetrics::activity() const
{
    std::lock_guard lock(m_mutex);
    std::uint64_t answers = 0;
    for (const Route &r : m_routes)
        answers += r.m_count.load(std::memory_order_relaxed);
    return answers + m_closed.load(std::memory_order_relaxed);
}

void HttpMetrics::write(PrometheusText &out) const
{
    constexpr auto relaxed = std::memory_order_relaxed;
    std::lock_guard lock(m_mutex);
    out.family("tarvelo_http_requests_total", "counter", "HTTP answers by route and status.");
    for (const Route &r : m_routes) {
        for (std::size_t status = 0; status < r.m_byStatus.size(); ++status) {
            const std::uint64_t n = r.m_byStatus[status].load(relaxed);
            if (n == 0)
                continue;
            const std::string code = status == 0 ? std::string("other") : std::to_string(status);
            out.sample("tarvelo_http_requests_total", { { "route", r.m_label }, { "status", code } }, n);
        }
    }
    out.family("tarvelo_http_request_duration_seconds", "histogram",
               "Time from a request's first byte to its answer being handed to the socket, by route.");
    for (const Route &r : m_routes) {
        std::array<std::uint64_t, kBuckets.size()> counts {};
        for (std::size_t i = 0; i < counts.size(); ++i)
            counts[i] = r.m_buckets[i].load(relaxed);
        out.histogram("tarvelo_http_request_duration_seconds", { { "route", r.m_label } }, kBuckets.data(), counts.data(),
                      counts.size(), r.m_overflow.load(relaxed), double(r.m_nanoseconds.load(relaxed)) / 1e9);
    }
    out.family("tarvelo_http_response_bytes_total", "counter", "Answer body bytes sent, by route.");
    for (const Route &r : m_routes)
        out.sample("tarvelo_http_response_bytes_total", { { "route", r.m_label } }, r.m_bytes.load(relaxed));
    out.family("tarvelo_http_open_connections", "gauge", "Client connections open now.");
    out.sample("tarvelo_http_open_connections", {}, double(m_open.load(relaxed)));
}

} // namespace tarvelo::server
