/*
 * Serves the server's counters and gauges as Prometheus text under /metrics. The route handler
 * builds the page anew for each request from three sources: the HTTP metrics, which write their
 * own families, the build figures of the countries cache, and the process's store outage state.
 * Each family is declared before its samples, as the text format expects.
 */
#include "MetricsEndpoint.h"

#include "HttpMetrics.h"
#include "HttpRouter.h"
#include "PrometheusText.h"
#include "StoreOutage.h"

#ifndef TARVELO_VERSION
#define TARVELO_VERSION "unknown"
#endif

namespace tarvelo::server {

namespace {

double seconds(std::chrono::steady_clock::duration d)
{
    // Keeps the fraction: 1500 ms gives 1.5.
    return std::chrono::duration<double>(d).count();
}

} // namespace

void MetricsEndpoint::add(HttpRouter &router, const HttpMetrics &http, const CountriesCache &countries)
{
    // Both objects are captured by reference, so they must outlive every request the router may
    // still pass to this handler.
    router.get("/metrics", [&http, &countries](const HttpRequest &, HttpResponse &res) {
        // A stored copy would show a scraper old figures.
        res.setHeader("Cache-Control", "no-store");
        res.setContent(text(http, countries.builds()), std::string(PrometheusText::kContentType));
    });
}

std::string MetricsEndpoint::text(const HttpMetrics &http, const CountriesCache::Builds &builds)
{
    PrometheusText out;
    out.family("tarvelo_build_info", "gauge", "The server's version, as a label; the value is always 1.");
    out.sample("tarvelo_build_info", { { "version", TARVELO_VERSION } }, std::uint64_t(1));

    http.write(out);

    out.family("tarvelo_countries_rebuilds_total", "counter",
               "Country tree answers made: read whole, or brought up to date from the change log.");
    // Both kinds share one family and differ only in the label, so they can be summed or compared
    // in a query.
    out.sample("tarvelo_countries_rebuilds_total", { { "kind", "whole" } }, builds.whole);
    out.sample("tarvelo_countries_rebuilds_total", { { "kind", "update" } }, builds.updates);
    out.family("tarvelo_countries_rebuild_seconds_total", "counter", "Time spent making those answers, reading included.");
    out.sample("tarvelo_countries_rebuild_seconds_total", { { "kind", "whole" } }, seconds(builds.wholeTime));
    out.sample("tarvelo_countries_rebuild_seconds_total", { { "kind", "update" } }, seconds(builds.updateTime));
    out.family("tarvelo_countries_sites_made_total", "counter", "Sites serialised and compressed anew by updates.");
    out.sample("tarvelo_countries_sites_made_total", {}, builds.sites);

    // Read once, so the four store families below are written from the same State object rather
    // than from separate calls.
    const StoreOutage::State store = StoreOutage::state();
    out.family("tarvelo_store_unavailable_requests_total", "counter",
               "Requests (gateway calls each) that failed because the database could not be reached.");
    out.sample("tarvelo_store_unavailable_requests_total", {}, store.failedRequests);
    out.family("tarvelo_store_outage", "gauge", "1 while the database cannot be reached, else 0.");
    out.sample("tarvelo_store_outage", {}, std::uint64_t(store.down ? 1 : 0));
    out.family("tarvelo_store_outages_total", "counter", "Outages of the database since the start.");
    out.sample("tarvelo_store_outages_total", {}, store.outages);
    out.family("tarvelo_store_outage_seconds_total", "counter", "Time the database could not be reached, in all.");
    out.sample("tarvelo_store_outage_seconds_total", {}, seconds(store.downTotal));
    return out.take();
}

} // namespace tarvelo::server
