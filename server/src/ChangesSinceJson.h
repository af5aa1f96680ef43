#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::server {

struct CountriesAnswer;

// Writes the answer to /countries?since=TAG: what a client holding an older version of the
// tree needs to bring it to the current one.
//
// {"changesSince":TAG,"countries":[...],"sites":[...]}. "countries": the countries the
// older version did not hold, each as in the tree but with "sites":[]. "sites": every site
// added or changed since, in tree order, each as in the tree but with only the comments
// added since (newest first, as always); a site the older version did not hold carries all
// its comments.
class ChangesSinceJson
{
public:
    // `since` is the older version's change log number, `sentTag` its tag as the client sent it.
    [[nodiscard]] static std::string build(const CountriesAnswer &now, std::uint64_t since, std::string_view sentTag);
};

} // namespace tarvelo::server
