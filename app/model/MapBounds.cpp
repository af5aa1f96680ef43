#include "model/MapBounds.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <numbers>

namespace model {

namespace {

// Far more than any bounds file; a larger file is not one.
constexpr qint64 MaxFileSize = 64 * 1024;

constexpr double Radians = std::numbers::pi / 180;

// A member that must be a finite number; nothing when it is missing or of another type.
std::optional<double> number(const QJsonObject &object, const char *name)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

bool isLatitude(double v) { return v >= -90 && v <= 90; }
bool isLongitude(double v) { return v >= -180 && v <= 180; }

} // namespace

std::optional<MapBounds> MapBounds::fromJson(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    const auto width = number(object, "width");
    const auto height = number(object, "height");
    const auto west = number(object, "west");
    const auto south = number(object, "south");
    const auto east = number(object, "east");
    const auto north = number(object, "north");
    if (!width || !height || !west || !south || !east || !north)
        return std::nullopt;
    // A map across the antimeridian would need west > east; none is drawn, so it reads as an error.
    if (*width <= 0 || *height <= 0 || !isLongitude(*west) || !isLongitude(*east) || !isLatitude(*south)
        || !isLatitude(*north) || *west >= *east || *south >= *north)
        return std::nullopt;

    MapBounds bounds;
    bounds.m_width = *width;
    bounds.m_height = *height;
    bounds.m_west = *west;
    bounds.m_south = *south;
    bounds.m_east = *east;
    bounds.m_north = *north;

    const QString projection = object.value(QLatin1String("projection")).toString();
    if (projection == QLatin1String("equirectangular")) {
        bounds.m_projection = Projection::Equirectangular;
        return bounds;
    }
    if (projection != QLatin1String("azimuthal-equal-area"))
        return std::nullopt;

    const QJsonObject centre = object.value(QLatin1String("centre")).toObject();
    const auto longitude = number(centre, "longitude");
    const auto latitude = number(centre, "latitude");
    const auto x = number(centre, "x");
    const auto y = number(centre, "y");
    const auto scale = number(object, "scale");
    if (!longitude || !latitude || !x || !y || !scale || !isLongitude(*longitude) || !isLatitude(*latitude) || *scale <= 0)
        return std::nullopt;
    bounds.m_projection = Projection::AzimuthalEqualArea;
    bounds.m_centreLongitude = *longitude * Radians;
    bounds.m_centreLatitude = *latitude * Radians;
    bounds.m_centreX = *x;
    bounds.m_centreY = *y;
    bounds.m_scale = *scale;
    return bounds;
}

std::optional<MapBounds> MapBounds::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray json = file.read(MaxFileSize + 1);
    if (json.size() > MaxFileSize)
        return std::nullopt;
    return fromJson(json);
}

bool MapBounds::covers(double latitude, double longitude) const
{
    return latitude >= m_south && latitude <= m_north && longitude >= m_west && longitude <= m_east;
}

std::optional<QPointF> MapBounds::azimuthal(double latitude, double longitude) const
{
    const double phi = latitude * Radians;
    const double dLambda = longitude * Radians - m_centreLongitude;
    const double cosC = std::sin(m_centreLatitude) * std::sin(phi)
                        + std::cos(m_centreLatitude) * std::cos(phi) * std::cos(dLambda);
    // The antipode of the centre has no place on the plane.
    if (cosC <= -1)
        return std::nullopt;
    const double k = std::sqrt(2 / (1 + cosC));
    const double x = k * std::cos(phi) * std::sin(dLambda);
    const double y = k * (std::cos(m_centreLatitude) * std::sin(phi)
                          - std::sin(m_centreLatitude) * std::cos(phi) * std::cos(dLambda));
    // Picture rows grow downwards, northings upwards.
    return QPointF(m_centreX + m_scale * x, m_centreY - m_scale * y);
}

std::optional<QPointF> MapBounds::toPicture(double latitude, double longitude) const
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || !covers(latitude, longitude))
        return std::nullopt;
    std::optional<QPointF> point;
    if (m_projection == Projection::Equirectangular) {
        point = QPointF((longitude - m_west) / (m_east - m_west) * m_width,
                        (m_north - latitude) / (m_north - m_south) * m_height);
    } else {
        point = azimuthal(latitude, longitude);
    }
    // A file whose area reaches past its own picture pins nothing off it.
    if (!point || point->x() < 0 || point->y() < 0 || point->x() > m_width || point->y() > m_height)
        return std::nullopt;
    return point;
}

} // namespace model
