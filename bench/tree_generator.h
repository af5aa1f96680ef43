#pragma once

#include <cstdint>
#include <string>

namespace bench {

// The shape of a generated country tree.
struct TreeShape {
    int countries = 10;
    int sitesPerCountry = 100;
    int commentsPerSite = 10;
    std::uint32_t seed = 1;

    [[nodiscard]] long long comments() const { return 1LL * countries * sitesPerCountry * commentsPerSite; }
};

// Writes a country tree as the data service answers it: JSON with every field of the records,
// texts of realistic lengths (site descriptions of a few hundred bytes, comments of one to
// three sentences), a little non-ASCII text and a few escapes, and about one site in fifty and
// one comment in fifty lacking a field so the data audit has something to report. The same
// shape and seed always give the same bytes.
[[nodiscard]] std::string generateCountriesJson(const TreeShape &shape);

} // namespace bench
