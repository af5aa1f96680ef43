#include "views/MapTransform.h"

#include <cmath>

namespace views {

void MapTransform::pictureLoaded(double screenWidth, double screenHeight)
{
    setScreenSize(screenWidth, screenHeight);
    m_width = screenWidth;
    m_height = screenHeight;
}

void MapTransform::setScreenSize(double screenWidth, double screenHeight)
{
    m_screenWidth = screenWidth;
    m_screenHeight = screenHeight;
}

bool MapTransform::zoom(double factorX, double factorY)
{
    // A zero, negative or non-finite factor would collapse or mirror the picture for good
    // (every later factor multiplies it); pinches only ever report positive ratios.
    const auto usable = [](double f) { return std::isfinite(f) && f > 0; };
    if (!usable(factorX) || !usable(factorY))
        return false;
    m_scaleX *= factorX;
    m_scaleY *= factorY;
    m_x = m_screenWidth / 2 - m_scaleX * m_width / 2;
    m_y = m_screenHeight / 2 - m_scaleY * m_height / 2;
    return true;
}

bool MapTransform::pan(double dx, double dy)
{
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return false;
    m_x += dx;
    m_y += dy;
    return true;
}

} // namespace views
