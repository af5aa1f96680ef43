#include "model/GeoText.h"

#include <QLocale>

#include <cmath>

namespace model {

QString GeoText::distance(double km)
{
    const QLocale english(QLocale::English);
    const double metresByTen = std::round(km * 100);
    if (metresByTen < 100)
        return QStringLiteral("%1 m").arg(qint64(metresByTen) * 10);
    const double tenths = std::round(km * 10);
    if (tenths < 100)
        return QStringLiteral("%1 km").arg(english.toString(tenths / 10, 'f', 1));
    return QStringLiteral("%1 km").arg(english.toString(qint64(std::round(km))));
}

QString GeoText::position(const GeoPoint &point)
{
    // Minus zero would read "-0.0000"; a place on the equator or the prime meridian is 0.
    const auto degrees = [](double v) {
        const double rounded = std::round(v * 10000) / 10000;
        return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 4);
    };
    return degrees(point.latitude) + QStringLiteral(", ") + degrees(point.longitude);
}

} // namespace model
