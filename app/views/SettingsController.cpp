#include "views/SettingsController.h"

#include "model/proxy/UserProxy.h"
#include "views/AboutController.h"
#include "views/ScreenLayouts.h"

namespace views {

using model::proxy::UserProxy;

SettingsController::SettingsController(QObject *parent)
    : ScreenController(ScreenLayouts::SettingsTablets, parent), m_versionText(AboutController::versionText())
{
}

void SettingsController::applyLayout(views::LayoutSet set)
{
    const SettingsLayout layout = ScreenLayouts::settings(set);
    m_itemScaler = layout.itemScaler;
    m_titleSize = layout.titleSize;
}

namespace {
QString stateFor(bool value) { return value ? QStringLiteral("Selected") : QStringLiteral("Unselected"); }
} // namespace

QString SettingsController::switchState(const QString &name) const
{
    if (name == QLatin1String("fbCheck"))
        return stateFor(UserProxy::RetainInfo());
    if (name == QLatin1String("autoAddCheck"))
        return stateFor(UserProxy::AddToStream());
    if (name == QLatin1String("autoAddBirderCheck"))
        return stateFor(UserProxy::AddBirderStream());
    return stateFor(true);
}

QString SettingsController::CheckBoxClickHandler(const QString &name, const QString &state)
{
    const bool value = state != QLatin1String("Selected");
    if (name == QLatin1String("fbCheck"))
        UserProxy::setRetainInfo(value);
    else if (name == QLatin1String("autoAddCheck"))
        UserProxy::setAddToStream(value);
    else if (name == QLatin1String("autoAddBirderCheck"))
        UserProxy::setAddBirderStream(value);
    else
        return stateFor(value);
    // On the device at once: a choice made just before the app is closed holds at the next start.
    (void)UserProxy::WriteChoices();
    return stateFor(value);
}

} // namespace views
