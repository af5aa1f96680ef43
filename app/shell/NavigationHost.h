#pragma once

class QObject;

namespace shell {

// What a screen's navigation area (the left part of its action bar) holds, as far as the
// shared back button's rules care.
enum class NavigationArea { Unset, Empty, BackButtonOnly, OtherControls };

// The tabs, their stacks of screens and the screens' navigation areas, as the back-button
// rules see them. The QML shell implements it over its StackViews; tests use a plain model.
class NavigationHost
{
public:
    virtual ~NavigationHost() = default;

    // -1 when no tab is selected.
    [[nodiscard]] virtual int selectedTab() const = 0;
    [[nodiscard]] virtual int screenCount(int tab) const = 0;
    [[nodiscard]] virtual QObject *topScreen(int tab) const = 0;
    [[nodiscard]] virtual NavigationArea navigationArea(QObject *screen) const = 0;
    // The screen's navigation area becomes exactly the shared back button.
    virtual void giveBackButton(QObject *screen) = 0;
    // The screen's navigation area becomes empty.
    virtual void clearNavigationArea(QObject *screen) = 0;
    // Takes the shared back button off whatever currently shows it.
    virtual void detachBackButton() = 0;
    // From now on, tell the manager about the tab selection's changes.
    virtual void subscribeToTabBar() = 0;
    // From now on, tell the manager when a screen of this tab is placed on or taken off its display.
    virtual void subscribeToTab(int tab) = 0;
    virtual void popTopScreen(int tab) = 0;
};

} // namespace shell
