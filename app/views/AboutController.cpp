#include "AboutController.h"

#include "BuildInfo.h"
#include "DisplayProfile.h"

namespace views {

bool AboutController::s_booted = false;

AboutController::AboutController(QObject *parent) : QObject(parent) { SetupLayout(); }

void AboutController::setAppDPI(double dpi)
{
    if (dpi == m_appDPI)
        return;
    m_appDPI = dpi;
    emit profileChanged();
    SetupLayout();
}

void AboutController::setDevice(const QString &device)
{
    if (device == m_device)
        return;
    m_device = device;
    emit profileChanged();
    SetupLayout();
}

QString AboutController::offlineNotice()
{
    return QStringLiteral(
        "You are currently offline. The first time you use this app you need to synchronise with "
        "the server. After synchronising you will be able to use the app offline. Please try using "
        "the app again when you have an internet connection.");
}

QString AboutController::versionText()
{
    return QStringLiteral("Version: ") + QString::fromLatin1(BuildInfo::Version);
}

void AboutController::SetupLayout()
{
    using shell::DisplayProfile;
    using shell::LayoutSet;
    const LayoutSet set = DisplayProfile::chooseLayout(m_appDPI, m_device, shell::TabletRule::TabletOrPlaybook);
    int title = 30, info = 28;
    switch (set) {
    case LayoutSet::Dpi320: title = 70; info = 34; break;
    case LayoutSet::Dpi240: title = 30; info = 28; break;
    case LayoutSet::Tablet: title = 80; info = 34; break;
    case LayoutSet::Phone: title = 30; info = 28; break;
    }
    const QString name = DisplayProfile::layoutSetName(set);
    if (title == m_titleSize && info == m_infoTextSize && name == m_layoutSet)
        return;
    m_titleSize = title;
    m_infoTextSize = info;
    m_layoutSet = name;
    emit layoutChanged();
}

QString AboutController::activated()
{
    m_debugTxt = versionText();
    emit debugTxtChanged();
    return s_booted ? QStringLiteral("About") : QString();
}

void AboutController::stateChanging(const QString &from, const QString &to)
{
    if (from == to)
        return; // the initial state being set is no change
    if (from == QLatin1String("AboutData") && !s_booted) {
        s_booted = true;
        emit bootedChanged();
    }
    SetupLayout();
}

} // namespace views
