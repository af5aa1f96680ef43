#pragma once

#include "shell/NavigationHost.h"

#include <set>

namespace shell {

// Lends the one shared back button to the screens above a tab's root, by the rules of the
// tab bar's and the stacks' notices. Not started on Android, where the system's back key serves.
class BackButtonManager
{
public:
    explicit BackButtonManager(NavigationHost &host) : m_host(host) {}

    // Subscribes to the tab bar and runs indexChangeHandler once.
    void start();
    [[nodiscard]] bool isStarted() const { return m_started; }

    void indexChangingHandler(int leavingTab);
    void indexChangeHandler();
    void elementAdded(QObject *screen);
    void elementRemoved(QObject *screen);
    void addBackButton(QObject *screen);
    void removeBackButton(QObject *screen);
    void backButton_clickHandler();

private:
    NavigationHost &m_host;
    std::set<int> m_subscribedTabs;
    bool m_started = false;
};

} // namespace shell
