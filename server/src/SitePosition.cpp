#include "SitePosition.h"

#include <charconv>
#include <cmath>

namespace tarvelo::server {

const char *SitePosition::problem(double latitude, double longitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return "a latitude or longitude that is not a finite number";
    if (latitude < -90 || latitude > 90)
        return "a latitude outside -90 to 90 degrees";
    if (longitude < -180 || longitude > 180)
        return "a longitude outside -180 to 180 degrees";
    return nullptr;
}

void appendJsonNumber(std::string &out, double number)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, number);
    out.append(text, written.ptr);
}

} // namespace tarvelo::server
