#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvelo::server {

struct BirdingContent;
struct CommentRecord;
struct CountryRecord;
struct SiteRecord;

// Writes the whole country tree (countries, their sites, each site's comments) as the
// JSON array that GET /countries answers, or the parts it is made of.
//
// Order: countries by number, sites by number within their country, comments newest
// first (highest number first), because the app lists a site's latest sightings on top.
// Numbers travel as decimal text; a value that was never given is null.
//
// The whole array is "[", then the countries joined by ",", each its head, its sites
// joined by "," and its tail, then "]".
class CountryTreeJson
{
public:
    [[nodiscard]] static std::string build(const BirdingContent &tree);

    // Where a site's comments lie in its text, in bytes from its start, so an answer can
    // carry only the newest of them.
    struct SiteLayout
    {
        std::uint32_t commentsBegin = 0; // just after "comments":[
        std::uint32_t commentsEnd = 0;   // the ] that closes them
        std::vector<std::uint32_t> commentEnds; // just after each comment, newest first
    };
    // One site object with its comments (given newest first), as it appears in the tree.
    static void appendSite(std::string &out, const SiteRecord &site, std::span<const CommentRecord> comments,
                           SiteLayout *layout = nullptr);
    // What comes before a country's sites ({..."sites":[) and after them (],...}).
    static void appendCountryHead(std::string &out, const CountryRecord &country);
    static void appendCountryTail(std::string &out, const CountryRecord &country);
};

} // namespace tarvelo::server
