#include "ChangesSinceJson.h"

#include "CountriesAnswer.h"
#include "JsonText.h"

namespace tarvelo::server {

namespace {

// The site as in the tree, with only its newest `newComments` comments.
void appendWithNewestComments(std::string &out, const SitePiece &site, std::uint32_t newComments)
{
    const std::string_view text = site.text.identity;
    const CountryTreeJson::SiteLayout &layout = site.layout;
    if (newComments >= site.commentCount()) {
        out.append(text);
        return;
    }
    out.append(text.substr(0, layout.commentsBegin));
    if (newComments > 0)
        out.append(text.substr(layout.commentsBegin, layout.commentEnds[newComments - 1] - layout.commentsBegin));
    out.append(text.substr(layout.commentsEnd));
}

} // namespace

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
        out.append(country->head.identity);
        out.append(country->tail.identity);
    }
    out.append(R"(],"sites":[)");
    first = true;
    for (const auto &country : now.countries) {
        for (const auto &site : country->sites) {
            if (site->lastChanged() <= since)
                continue;
            if (!first)
                out.push_back(',');
            first = false;
            const std::optional<std::uint32_t> had = site->commentsIn(since);
            const std::uint32_t total = site->commentCount();
            appendWithNewestComments(out, *site, had ? total - std::min(*had, total) : total);
        }
    }
    out.append("]}");
    return out;
}

} // namespace tarvelo::server
