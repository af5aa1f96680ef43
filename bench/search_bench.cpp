// The site search of the Countries screen, per keystroke, at growing tree sizes: a few site
// names of the tree typed letter by letter into the screen's controller (the store's index
// query, the look-up of each hit's place in the tree, the rows), median and worst, beside the
// index query alone on the same keystrokes (its floor), and the walk through the tree in memory
// that stands in for the index while a store written by an earlier version has none.
//
// Usage: search-bench [--quick]   (--quick: one name per tree, the 1M trees only once)

#include "scratch_home.h"
#include "tree_generator.h"

#include "AirLogger/Logger.h"
#include "model/proxy/CountriesProxy.h"
#include "services/tarvelo/JsonFilter.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"
#include "views/SiteScan.h"
#include "views/SiteSearchController.h"

#include "localstore/LocalSharedStore.h"
#include "localstore/SiteSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct Figures {
    double medianMs = 0;
    double worstMs = 0;
};

Figures figuresOf(std::vector<double> times)
{
    if (times.empty())
        return {};
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

struct Row {
    const char *label;
    bench::TreeShape shape;
};

} // namespace

int main(int argc, char **argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;

    const ScratchHome scratch;
    QCoreApplication app(argc, argv);

    const std::vector<Row> rows = {
        {"1k", {10, 10, 10, 1}},
        {"100k", {10, 100, 100, 2}},
        {"1M", {10, 100, 1000, 3}},
        // The same comments over ten times the sites: what the search walks is sites.
        {"1M, 10k sites", {10, 1000, 100, 4}},
    };
    const int names = quick ? 1 : 8;
    std::printf("per keystroke, ms: each of %d site names typed letter by letter; the screen's controller beside the\n"
                "index query alone (its floor) and the walk in memory without an index (a store of the earlier form)\n\n",
                names);
    std::printf("%-14s %7s %7s %6s | %9s %9s | %9s %9s | %9s %9s\n", "comments", "sites", "JSON MB", "keys", "median",
                "worst", "query med", "query max", "walk med", "walk max");
    for (const Row &row : rows) {
        const std::string json = bench::generateCountriesJson(row.shape);
        auto decoded = services::tarvelo::JsonFilter::decodeCountries(std::string_view(json));
        if (!decoded.ok()) {
            std::fprintf(stderr, "search-bench: the generated %s tree does not decode\n", row.label);
            return 1;
        }
        model::proxy::CountriesProxy::setCountries(decoded.value, {}, std::make_shared<const std::string>(json));
        AirLogger::Logger::waitForWrites();

        // Names spread over the tree, from its own records.
        const valueObjects::CountryTree tree = model::proxy::CountriesProxy::Countries();
        std::vector<QString> typed;
        const int sitesPerCountry = row.shape.sitesPerCountry;
        for (int n = 0; n < names; ++n) {
            const int c = (n * 3) % row.shape.countries;
            const int s = (n * 37 + 11) % sitesPerCountry;
            typed.push_back(tree->at(std::size_t(c))->sites()->at(std::size_t(s))->site().toString());
        }

        views::SiteSearchController controller;
        views::SiteScan walker;
        platform::SiteSearch floor(model::proxy::CountriesProxy::SharedStore()->filePath());
        std::vector<double> keystrokes, queries, walks;
        int notFound = 0;
        for (const QString &name : typed) {
            for (qsizetype letters = 1; letters <= name.size(); ++letters) {
                const QString text = name.left(letters);
                auto start = Clock::now();
                controller.setText(text);
                keystrokes.push_back(msSince(start));
                start = Clock::now();
                const auto hits = floor.find(text, views::SiteSearchController::MaxResults);
                queries.push_back(msSince(start));
                (void)hits;
                start = Clock::now();
                const auto walked = walker.find(tree, text, views::SiteSearchController::MaxResults);
                walks.push_back(msSince(start));
                (void)walked;
            }
            const int shown = controller.model()->rowCount();
            bool listed = false;
            for (int r = 0; r < shown && !listed; ++r)
                listed = controller.model()->rows()[std::size_t(r)].site == name;
            notFound += listed ? 0 : 1;
            controller.setText(QString());
        }
        const Figures keys = figuresOf(keystrokes);
        const Figures query = figuresOf(queries);
        const Figures walk = figuresOf(walks);
        std::printf("%-14s %7d %7.1f %6zu | %9.3f %9.3f | %9.3f %9.3f | %9.3f %9.3f\n", row.label,
                    row.shape.countries * row.shape.sitesPerCountry, double(json.size()) / 1e6, keystrokes.size(),
                    keys.medianMs, keys.worstMs, query.medianMs, query.worstMs, walk.medianMs, walk.worstMs);
        if (notFound)
            std::printf("  (%d typed names not among the rows shown)\n", notFound);
        std::fflush(stdout);
        if (quick && row.shape.comments() >= 1000000)
            break;
    }
    platform::LocalSharedStore::closeAll();
    return 0;
}
