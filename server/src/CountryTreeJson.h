#pragma once

#include <string>

namespace tarvelo::server {

struct BirdingContent;

// Writes the whole country tree (countries, their sites, each site's comments) as the
// JSON array that GET /countries answers.
//
// Order: countries by number, sites by number within their country, comments newest
// first (highest number first), because the app lists a site's latest sightings on top.
// Numbers travel as decimal text; a value that was never given is null.
class CountryTreeJson
{
public:
    [[nodiscard]] static std::string build(const BirdingContent &tree);
};

} // namespace tarvelo::server
