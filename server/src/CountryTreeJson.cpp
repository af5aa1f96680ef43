#include "CountryTreeJson.h"

#include "BirdingStore.h"
#include "JsonText.h"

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

void CountryTreeJson::appendSite(std::string &out, const SiteRecord &site, std::span<const CommentRecord> comments)
{
    appendSiteHead(out, site);
    for (const CommentRecord &comment : comments) {
        if (&comment != &comments.front())
            out.push_back(',');
        appendComment(out, site.index, comment);
    }
    appendSiteTail(out, site);
}

void CountryTreeJson::appendSiteHead(std::string &out, const SiteRecord &site)
{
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
}

void CountryTreeJson::appendComment(std::string &out, std::int64_t site, const CommentRecord &comment)
{
    out.append(R"({"sessionStatus":"VALID","site":)");
    appendNumberText(out, site);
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

void CountryTreeJson::appendSiteTail(std::string &out, const SiteRecord &site)
{
    out.append(R"(],"country":)");
    appendNumberText(out, site.country);
    out.append(R"(,"observations":)");
    JsonText::appendOptional(out, site.observations);
    out.push_back('}');
}

void CountryTreeJson::appendCountryHead(std::string &out, const CountryRecord &)
{
    out.append(R"({"site":null,"comments":null,"sessionStatus":"VALID","sites":[)");
}

void CountryTreeJson::appendCountryTail(std::string &out, const CountryRecord &country)
{
    out.append(R"(],"index":)");
    appendNumberText(out, country.index);
    out.append(R"(,"mapURL":)");
    JsonText::appendOptional(out, country.mapUrl);
    out.append(R"(,"_explicitType":"valueObjects.Countries","country":)");
    JsonText::appendOptional(out, country.name);
    out.push_back('}');
}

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
        appendCountryHead(out, country);
        // Sites always have a country; a stray one is skipped rather than stalling the walk.
        while (nextSite < tree.sites.size() && tree.sites[nextSite].country < country.index)
            ++nextSite;
        bool firstSite = true;
        for (; nextSite < tree.sites.size() && tree.sites[nextSite].country == country.index; ++nextSite) {
            const SiteRecord &site = tree.sites[nextSite];
            if (!firstSite)
                out.push_back(',');
            firstSite = false;
            std::span<const CommentRecord> comments;
            if (const auto range = commentsOfSite.find(site.index); range != commentsOfSite.end())
                comments = std::span(tree.comments).subspan(range->second.first, range->second.second - range->second.first);
            appendSite(out, site, comments);
        }
        appendCountryTail(out, country);
    }
    out.push_back(']');
    return out;
}

} // namespace tarvelo::server
