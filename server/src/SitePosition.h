#pragma once

#include <optional>
#include <string>

namespace tarvelo::server {

// Where a site lies, in WGS 84 degrees. A site has both numbers or neither.
struct SitePosition
{
    double latitude = 0;
    double longitude = 0;

    // Why these numbers cannot be a position (not finite, or out of range), or nullptr when
    // they can: latitude in [-90, 90], longitude in [-180, 180].
    [[nodiscard]] static const char *problem(double latitude, double longitude);
    [[nodiscard]] bool operator==(const SitePosition &) const = default;
};

// A number as JSON writes it: the shortest text that reads back as the same double.
void appendJsonNumber(std::string &out, double number);

} // namespace tarvelo::server
