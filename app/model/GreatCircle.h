#pragma once

#include "model/GeoPoint.h"

namespace model {

// Distances along the Earth's surface, on a sphere of the WGS 84 mean radius.
class GreatCircle
{
public:
    GreatCircle() = delete;

    static constexpr double MeanEarthRadiusKm = 6371.0088;

    // The haversine distance in kilometres; the formula keeps its precision for near points,
    // and antipodes come out as half the circumference rather than as a rounding fault.
    [[nodiscard]] static double distanceKm(const GeoPoint &from, const GeoPoint &to);
};

} // namespace model
