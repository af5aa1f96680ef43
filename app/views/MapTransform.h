#pragma once

namespace views {

// Zoom and pan of the map picture: independent horizontal and vertical scales, every zoom step
// re-centres the picture on the screen, pans add their offsets. No limits on either.
class MapTransform
{
public:
    // The picture has loaded: its unscaled size becomes the screen's size. Scales and
    // position stay as they are, so coming back to the screen keeps the user's zoom.
    void pictureLoaded(double screenWidth, double screenHeight);
    // The screen changed size; re-centring uses the current screen size.
    void setScreenSize(double screenWidth, double screenHeight);

    // Multiplies each scale by its own factor, then puts the picture's centre on the screen's
    // centre. Returns false (and changes nothing) for a factor no real gesture can report.
    bool zoom(double factorX, double factorY);
    // Moves the picture by the offsets. Returns false for offsets that are not finite.
    bool pan(double dx, double dy);

    [[nodiscard]] double x() const { return m_x; }
    [[nodiscard]] double y() const { return m_y; }
    [[nodiscard]] double scaleX() const { return m_scaleX; }
    [[nodiscard]] double scaleY() const { return m_scaleY; }
    [[nodiscard]] double width() const { return m_width; }
    [[nodiscard]] double height() const { return m_height; }

private:
    double m_screenWidth = 0;
    double m_screenHeight = 0;
    double m_width = 0; // unscaled picture size
    double m_height = 0;
    double m_scaleX = 1;
    double m_scaleY = 1;
    double m_x = 0; // left and top edges of the scaled picture
    double m_y = 0;
};

} // namespace views
