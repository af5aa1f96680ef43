/*
 * Builds the delta in two walks over the current tree, one for new countries and one for changed
 * sites, comparing their change numbers with since. Nothing is kept between calls.
 */
#include "ChangesSinceJson.h"

#include "CountriesAnswer.h"
#include "JsonText.h"

#include <algorithm>

namespace tarvelo::server {

std::string ChangesSinceJson::build(const CountriesAnswer &now, std::uint64_t since, std::string_view sentTag)
{
    std::string out = R"({"changesSince":)";
    JsonText::appendString(out, sentTag);
    out.append(R"(,"countries":[)");
    bool first = true;
    for (const auto &country : now.countries) {
        if (country->firstHeld <= since)
            continue;
        if (!first)
            out.push_back(',');
        first = false;
        out.append(country->plainHead());
        out.append(country->plainTail());
    }
    out.append(R"(],"sites":[)");
    first = true;
    for (const auto &country : now.countries) {
        for (const auto &block : country->blocks) {
            // A block's number stands for its sites, so an older block is passed over without
            // looking at them.
            if (block->lastChanged <= since)
                continue;
            for (const auto &site : block->sites) {
                if (site->lastChanged() <= since)
                    continue;
                if (!first)
                    out.push_back(',');
                first = false;
                const std::optional<std::uint32_t> had = site->commentsIn(since);
                const std::uint32_t total = site->commentCount;
                // With 8 comments now and 5 then, the newest 3 are written; without an earlier
                // count, all 8. The min keeps the unsigned difference from wrapping.
                site->appendWithNewest(out, had ? total - std::min(*had, total) : total);
            }
        }
    }
    out.append("]}");
    return out;
}

} // namespace tarvelo::server
