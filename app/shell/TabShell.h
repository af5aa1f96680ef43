#pragma once

#include "shell/BackButtonManager.h"
#include "shell/NavigationHost.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace shell {

// The tab bar's selection and the tabs' StackViews for Main.qml: changes tabs with the
// "about to change" and "changed" notices, tells screens when they become or stop being
// active through a tab change, and hosts the shared back button's rules.
class TabShell : public QObject, public NavigationHost
{
    Q_OBJECT
    QML_ELEMENT
    // One StackView per tab, in tab order.
    Q_PROPERTY(QVariantList stacks READ stacks WRITE setStacks NOTIFY stacksChanged)
    Q_PROPERTY(QQuickItem *backButton READ backButton WRITE setBackButton NOTIFY backButtonChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool managesBackButton READ managesBackButton NOTIFY managesBackButtonChanged)

public:
    explicit TabShell(QObject *parent = nullptr);

    [[nodiscard]] QVariantList stacks() const;
    void setStacks(const QVariantList &stacks);
    [[nodiscard]] QQuickItem *backButton() const { return m_backButton; }
    void setBackButton(QQuickItem *button);
    [[nodiscard]] int currentIndex() const { return m_current; }
    [[nodiscard]] bool managesBackButton() const { return m_manager.isStarted(); }

    // The shell's initialisation: back-button management starts unless the platform is Android.
    Q_INVOKABLE void initialize(const QString &platformVersion);
    // The user picked tab `index`.
    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE void backButton_clickHandler();
    // Escape or Backspace: presses the back button that the selected tab's top screen shows
    // (its own or the shared one), as a tap would. False when the screen shows none.
    Q_INVOKABLE bool pressBackKey();

    // NavigationHost
    [[nodiscard]] int selectedTab() const override;
    [[nodiscard]] int screenCount(int tab) const override;
    [[nodiscard]] QObject *topScreen(int tab) const override;
    [[nodiscard]] NavigationArea navigationArea(QObject *screen) const override;
    void giveBackButton(QObject *screen) override;
    void clearNavigationArea(QObject *screen) override;
    void detachBackButton() override;
    void subscribeToTabBar() override;
    void subscribeToTab(int tab) override;
    void popTopScreen(int tab) override;

signals:
    void stacksChanged();
    void backButtonChanged();
    void currentIndexChanged();
    void managesBackButtonChanged();
    // Main.qml does these: StackView's push and pop are not callable from C++.
    void rootScreenRequested(int tab);
    void popRequested(int tab);

private slots:
    void stackTopChanged();

private:
    [[nodiscard]] QObject *stack(int tab) const;
    [[nodiscard]] int tabOf(QObject *stack) const;
    static void callIfPresent(QObject *screen, const char *function);

    QList<QPointer<QObject>> m_stacks;
    QPointer<QQuickItem> m_backButton;
    QHash<int, QPointer<QObject>> m_lastTop; // per subscribed tab: the screen last on top
    BackButtonManager m_manager{*this};
    int m_current = 0;
    bool m_tabBarSubscribed = false;
};

} // namespace shell
