/*
 * Turns the country tree into JSON text by appending to a string the caller owns, with no state
 * kept between calls. The building walks countries and their sites in sorted order, and each
 * object is written as a head that leaves an array open, the array's elements, and a tail that
 * closes it. A head must therefore be followed by its matching tail. CountryTreePieces calls the
 * same head, comment and tail writers, so a change to the text here also changes the pieces it
 * cuts.
 */
#include "CountryTreeJson.h"

#include "BirdingStore.h"
#include "JsonText.h"
#include "TreeOrder.h"

#include <unordered_map>

namespace tarvelo::server {

namespace {

// Writes the number in quotes, 42 as "42", so a JSON reader that holds numbers as doubles cannot
// round a large 64-bit value.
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
        // Compares addresses, not contents, so the loop variable must stay a reference: a copy
        // would never match the front element and would put a comma before the first comment.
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
    // Only when known, so a site without one is written as before positions existed.
    if (site.position) {
        // The position is one optional, so latitude and longitude are written together or not at
        // all.
        out.append(R"(,"latitude":)");
        appendJsonNumber(out, site.position->latitude);
        out.append(R"(,"longitude":)");
        appendJsonNumber(out, site.position->longitude);
    }
    out.append(R"(,"comments":[)");
}

// Adds no comma, since callers join comments themselves: appendSite in one list, makeSite in runs
// that may end with a comma.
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

// Its first character closes the array that appendSiteHead opened, so a site without comments gets
// an empty array, not null.
void CountryTreeJson::appendSiteTail(std::string &out, const SiteRecord &site)
{
    out.append(R"(],"country":)");
    appendNumberText(out, site.country);
    out.append(R"(,"observations":)");
    JsonText::appendOptional(out, site.observations);
    out.push_back('}');
}

// The record is unused because this text is the same for each country; the number, map and name
// come in the tail.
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
    // Comments for sites 7, 7, 9 give 7 the range (0, 2) and 9 the range (2, 3), the end being
    // exclusive. The list must be grouped by site: emplace keeps the first range, so a later
    // separate run of the same site would be dropped.
    for (std::size_t i = 0; i < tree.comments.size();) {
        std::size_t end = i;
        while (end < tree.comments.size() && tree.comments[end].site == tree.comments[i].site)
            ++end;
        commentsOfSite.emplace(tree.comments[i].site, std::pair(i, end));
        i = end;
    }
    // Sites always have a country; a stray one is left out.
    const auto sitesOf = TreeOrder::sitesByCountry(tree.sites);

    std::string out;
    out.push_back('[');
    bool firstCountry = true;
    for (const std::size_t c : TreeOrder::sorted(tree.countries, [](const CountryRecord &r) -> const std::optional<std::string> & {
             return r.name;
         })) {
        const CountryRecord &country = tree.countries[c];
        if (!firstCountry)
            out.push_back(',');
        firstCountry = false;
        appendCountryHead(out, country);
        // A country with no sites is still written, with an empty array.
        if (const auto own = sitesOf.find(country.index); own != sitesOf.end()) {
            for (const std::size_t s : own->second) {
                const SiteRecord &site = tree.sites[s];
                if (s != own->second.front())
                    out.push_back(',');
                // Stays empty for a site that has no range.
                std::span<const CommentRecord> comments;
                if (const auto range = commentsOfSite.find(site.index); range != commentsOfSite.end())
                    comments = std::span(tree.comments).subspan(range->second.first, range->second.second - range->second.first);
                appendSite(out, site, comments);
            }
        }
        appendCountryTail(out, country);
    }
    out.push_back(']');
    return out;
}

} // namespace tarvelo::server
