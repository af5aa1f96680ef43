#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarvelo::server {

struct BirdingContent;
struct CommentRecord;
struct CountryRecord;
struct SiteRecord;

// Writes the whole country tree (countries, their sites, each site's comments) as the
// JSON array that GET /countries answers, or the parts it is made of.
//
// Order: countries by name, sites by name within their country (TreeOrder: accents and
// case aside, then the exact name, then the number), comments newest first (highest number
// first), because the app lists a site's latest sightings on top.
// Numbers travel as decimal text; a value that was never given is null.
//
// The whole array is "[", then the countries joined by ",", each its head, its sites
// joined by "," and its tail, then "]".
class CountryTreeJson
{
public:
    [[nodiscard]] static std::string build(const BirdingContent &tree);

    // One site object with its comments (given newest first), as it appears in the tree:
    // its head, the comments joined by ",", its tail.
    static void appendSite(std::string &out, const SiteRecord &site, std::span<const CommentRecord> comments);
    // The site's fields up to "comments":[ and those after the comments' ].
    static void appendSiteHead(std::string &out, const SiteRecord &site);
    static void appendSiteTail(std::string &out, const SiteRecord &site);
    // One comment of a site.
    static void appendComment(std::string &out, std::int64_t site, const CommentRecord &comment);
    // What comes before a country's sites ({..."sites":[) and after them (],...}).
    static void appendCountryHead(std::string &out, const CountryRecord &country);
    static void appendCountryTail(std::string &out, const CountryRecord &country);
};

} // namespace tarvelo::server
