#include "views/AboutController.h"

#include "BuildInfo.h"
#include "views/ScreenLayouts.h"

namespace views {

bool AboutController::s_booted = false;

AboutController::AboutController(QObject *parent) : ScreenController(ScreenLayouts::AboutTablets, parent) {}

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

void AboutController::applyLayout(views::LayoutSet set)
{
    const AboutLayout layout = ScreenLayouts::about(set);
    m_titleSize = layout.titleSize;
    m_infoTextSize = layout.infoTextSize;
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
