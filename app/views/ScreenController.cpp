#include "views/ScreenController.h"

namespace views {

ScreenController::ScreenController(views::TabletRule tablets, QObject *parent) : QObject(parent), m_tablets(tablets) {}

void ScreenController::setAppDPI(double dpi)
{
    if (dpi == m_appDPI)
        return;
    m_appDPI = dpi;
    emit appDPIChanged();
}

void ScreenController::setDevice(const QString &device)
{
    if (device == m_device)
        return;
    m_device = device;
    emit deviceChanged();
}

void ScreenController::setupLayout()
{
    m_layoutSet = views::DisplayProfile::chooseLayout(m_appDPI, m_device, m_tablets);
    applyLayout(m_layoutSet);
    emit layoutChanged();
}

} // namespace views
