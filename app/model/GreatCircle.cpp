#include "model/GreatCircle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace model {

double GreatCircle::distanceKm(const GeoPoint &from, const GeoPoint &to)
{
    constexpr double radians = std::numbers::pi / 180;
    const double lat1 = from.latitude * radians;
    const double lat2 = to.latitude * radians;
    const double halfDLat = (to.latitude - from.latitude) * radians / 2;
    const double halfDLon = (to.longitude - from.longitude) * radians / 2;
    const double sinLat = std::sin(halfDLat);
    const double sinLon = std::sin(halfDLon);
    // Rounding can push the haversine just past 1 at the antipodes.
    const double h = std::clamp(sinLat * sinLat + std::cos(lat1) * std::cos(lat2) * sinLon * sinLon, 0.0, 1.0);
    return 2 * MeanEarthRadiusKm * std::atan2(std::sqrt(h), std::sqrt(1 - h));
}

} // namespace model
