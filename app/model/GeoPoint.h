#pragma once

#include <cmath>

namespace model {

// A place on the Earth in WGS 84 degrees: latitude north positive, longitude east positive.
struct GeoPoint {
    double latitude = 0;
    double longitude = 0;

    // Finite and within the degrees' ranges: a value from outside (a stored tree, a sensor) that
    // is not is no place to measure from.
    [[nodiscard]] bool isValid() const
    {
        return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90
               && std::fabs(longitude) <= 180;
    }
    friend bool operator==(const GeoPoint &, const GeoPoint &) = default;
};

} // namespace model
