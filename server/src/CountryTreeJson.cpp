#include "CountryTreeJson.h"

#include "JsonText.h"
#include "BirdingStore.h"

#include <unordered_map>

namespace tarvelo::server {

namespace {

void appendNumberText(std::string &out, std::int64_t number)
{
    out.push_back('"');
    out.append(std::to_string(number));
    out.push_back('"');
}

} // namespace

std::string CountryTreeJson::build(const BirdingContent &tree)
{
    // Where each site's comments start and end in tree.comments (sorted by site, newest
    // first), so sites can be visited in their own order.
    std::unordered_map<std::int64_t, std::pair<std::size_t, std::size_t>> commentsOfSite;
    for (std::size_t i = 0; i < tree.comments.size();) {
        std::size_t end = i;
        while (end < tree.comments.size() && tree.comments[end].site == tree.comments[i].site)
            ++end;
        commentsOfSite.emplace(tree.comments[i].site, std::pair(i, end));
        i = end;
    }

    std::string out;
    out.push_back('[');
    std::size_t nextSite = 0;
    for (const CountryRecord &country : tree.countries) {
        if (&country != &tree.countries.front())
            out.push_back(',');
        out.append(R"({"site":null,"comments":null,"sessionStatus":"VALID","sites":[)");

        // Sites always have a country; a stray one is skipped rather than stalling the walk.
        while (nextSite < tree.sites.size() && tree.sites[nextSite].country < country.index)
            ++nextSite;
        bool firstSite = true;
        for (; nextSite < tree.sites.size() && tree.sites[nextSite].country == country.index; ++nextSite) {
            const SiteRecord &site = tree.sites[nextSite];
            if (!firstSite)
                out.push_back(',');
            firstSite = false;
            out.append(R"({"sessionStatus":"VALID",)");
            JsonText::appendKey(out, "site");
            JsonText::appendOptional(out, site.site);
            out.append(R"(,"index":)");
            appendNumberText(out, site.index);
            out.append(R"(,"location":)");
            JsonText::appendOptional(out, site.location);
            out.append(R"(,"description":)");
            JsonText::appendOptional(out, site.description);
            out.append(R"(,"mapURL":)");
            JsonText::appendOptional(out, site.mapUrl);
            out.append(R"(,"_explicitType":"valueObjects.Sites","date":)");
            JsonText::appendOptional(out, site.date);
            out.append(R"(,"comments":[)");

            if (const auto range = commentsOfSite.find(site.index); range != commentsOfSite.end()) {
                for (std::size_t c = range->second.first; c < range->second.second; ++c) {
                    const CommentRecord &comment = tree.comments[c];
                    if (c != range->second.first)
                        out.push_back(',');
                    out.append(R"({"sessionStatus":"VALID","site":)");
                    appendNumberText(out, site.index);
                    out.append(R"(,"author":)");
                    JsonText::appendOptional(out, comment.author);
                    out.append(R"(,"index":)");
                    appendNumberText(out, comment.index);
                    out.append(R"(,"_explicitType":"valueObjects.Comments","comment":)");
                    JsonText::appendOptional(out, comment.comment);
                    out.append(R"(,"date":)");
                    JsonText::appendOptional(out, comment.date);
                    out.push_back('}');
                }
            }
            out.append(R"(],"country":)");
            appendNumberText(out, country.index);
            out.append(R"(,"observations":)");
            JsonText::appendOptional(out, site.observations);
            out.push_back('}');
        }
        out.append(R"(],"index":)");
        appendNumberText(out, country.index);
        out.append(R"(,"mapURL":)");
        JsonText::appendOptional(out, country.mapUrl);
        out.append(R"(,"_explicitType":"valueObjects.Countries","country":)");
        JsonText::appendOptional(out, country.name);
        out.push_back('}');
    }
    out.push_back(']');
    return out;
}

} // namespace tarvelo::server
