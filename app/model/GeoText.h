#pragma once

#include "model/GeoPoint.h"

#include <QString>

namespace model {

// How distances and positions read on the screens.
class GeoText
{
public:
    GeoText() = delete;

    // Under 1 km in metres to the nearest 10 ("0 m", "800 m"); under 10 km in kilometres to
    // one decimal ("2.4 km"); beyond that in whole kilometres ("12 km", "1,234 km"). A value
    // is rounded once, so 999.6 m reads "1.0 km", never "1000 m".
    [[nodiscard]] static QString distance(double km);
    // Latitude and longitude in degrees to four decimals (about 10 m): "37.1234, -6.4321".
    [[nodiscard]] static QString position(const GeoPoint &point);
};

} // namespace model
