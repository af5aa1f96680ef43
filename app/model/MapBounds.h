#pragma once

#include <QByteArray>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace model {

// Where a map picture lies on the Earth, as its bounds file says: the projection that drew it
// and the area it covers. Turns a WGS 84 position into the pixel of the picture where it lies.
class MapBounds
{
public:
    enum class Projection {
        // The picture's edges are the area's edges; degrees map linearly to pixels.
        Equirectangular,
        // Lambert azimuthal equal-area on a unit sphere about a centre, scaled into pixels.
        AzimuthalEqualArea,
    };

    // Nothing for text that is not a complete, sensible bounds file.
    [[nodiscard]] static std::optional<MapBounds> fromJson(const QByteArray &json);
    // Nothing for a file that is missing, unreadable, too large for a bounds file, or malformed.
    [[nodiscard]] static std::optional<MapBounds> readFile(const QString &path);

    // The pixel (from the picture's top left corner) where the position lies, or nothing for a
    // position outside the area, off the picture, or not a number.
    [[nodiscard]] std::optional<QPointF> toPicture(double latitude, double longitude) const;

    [[nodiscard]] Projection projection() const { return m_projection; }
    [[nodiscard]] QSizeF pictureSize() const { return {m_width, m_height}; }

private:
    MapBounds() = default;

    [[nodiscard]] bool covers(double latitude, double longitude) const;
    [[nodiscard]] std::optional<QPointF> azimuthal(double latitude, double longitude) const;

    Projection m_projection = Projection::Equirectangular;
    double m_width = 0;
    double m_height = 0;
    double m_west = 0;
    double m_south = 0;
    double m_east = 0;
    double m_north = 0;
    // Azimuthal only: the centre's position (radians) and pixel, and pixels per unit.
    double m_centreLongitude = 0;
    double m_centreLatitude = 0;
    double m_centreX = 0;
    double m_centreY = 0;
    double m_scale = 0;
};

} // namespace model
