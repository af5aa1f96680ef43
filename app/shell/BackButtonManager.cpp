/*
 * Keeps a back button on the top screen of the selected tab while that tab holds more than one
 * screen. The host reports tab changes, added and removed screens and clicks, and the handlers
 * answer by calling back into it. start() must run first, since it subscribes to the tab bar.
 */
#include "shell/BackButtonManager.h"

namespace shell {

void BackButtonManager::start()
{
    if (m_started)
        return;
    m_started = true;
    m_host.subscribeToTabBar();
    // Handles the tab already selected, for which no change notice would arrive.
    indexChangeHandler();
}

void BackButtonManager::indexChangingHandler(int leavingTab)
{
    if (leavingTab < 0 || m_host.screenCount(leavingTab) <= 1)
        return;
    m_host.detachBackButton();
    if (QObject *top = m_host.topScreen(leavingTab))
        removeBackButton(top);
}

void BackButtonManager::indexChangeHandler()
{
    const int tab = m_host.selectedTab();
    if (tab < 0)
        return;
    // insert().second is true only on a tab's first visit, so returning to it does not subscribe
    // twice.
    if (m_subscribedTabs.insert(tab).second)
        m_host.subscribeToTab(tab);
    if (m_host.screenCount(tab) > 1)
        if (QObject *top = m_host.topScreen(tab))
            addBackButton(top);
}

void BackButtonManager::elementAdded(QObject *screen)
{
    // Counts the selected tab's screens, whichever tab sent the notice.
    const int tab = m_host.selectedTab();
    if (screen && tab >= 0 && m_host.screenCount(tab) > 1)
        addBackButton(screen);
}

void BackButtonManager::elementRemoved(QObject *screen)
{
    if (screen)
        removeBackButton(screen);
}

void BackButtonManager::addBackButton(QObject *screen)
{
    switch (m_host.navigationArea(screen)) {
    case NavigationArea::Unset:
    case NavigationArea::Empty:
    case NavigationArea::BackButtonOnly:
        m_host.giveBackButton(screen);
        break;
    case NavigationArea::OtherControls:
        break; // the screen brought its own navigation
    }
}

void BackButtonManager::removeBackButton(QObject *screen)
{
    // Clears only an area holding nothing but the back button, so a screen's own controls survive.
    if (m_host.navigationArea(screen) == NavigationArea::BackButtonOnly)
        m_host.clearNavigationArea(screen);
}

void BackButtonManager::backButton_clickHandler()
{
    const int tab = m_host.selectedTab();
    if (tab >= 0)
        m_host.popTopScreen(tab);
}

} // namespace shell
