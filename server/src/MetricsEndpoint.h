#pragma once

#include "CountriesCache.h"

#include <string>

namespace tarvelo::server {

class HttpMetrics;
class HttpRouter;

// GET /metrics in the Prometheus text format: the HTTP layer's counters (answers by route
// and status, latency, bytes, open connections), the country tree's rebuilds and the time
// they took, requests failed on an unreachable database and its outages, and the build.
// Served on a listener of its own, never the public one.
class MetricsEndpoint
{
public:
    // The objects must outlive the router.
    static void add(HttpRouter &router, const HttpMetrics &http, const CountriesCache &countries);
    [[nodiscard]] static std::string text(const HttpMetrics &http, const CountriesCache::Builds &builds);
};

} // namespace tarvelo::server
