#include "shell/TabShell.h"

#include "views/DisplayProfile.h"

#include <QMetaMethod>

namespace shell {

TabShell::TabShell(QObject *parent) : QObject(parent) {}

QVariantList TabShell::stacks() const
{
    QVariantList out;
    for (const auto &s : m_stacks)
        out << QVariant::fromValue<QObject *>(s.data());
    return out;
}

void TabShell::setStacks(const QVariantList &stacks)
{
    m_stacks.clear();
    for (const QVariant &v : stacks)
        m_stacks << QPointer<QObject>(v.value<QObject *>());
    emit stacksChanged();
}

void TabShell::setBackButton(QQuickItem *button)
{
    if (m_backButton == button)
        return;
    m_backButton = button;
    emit backButtonChanged();
}

void TabShell::initialize(const QString &platformVersion)
{
    if (views::DisplayProfile::managesBackButton(platformVersion)) {
        m_manager.start();
        emit managesBackButtonChanged();
    }
}

void TabShell::selectTab(int index)
{
    if (index == m_current || index < 0 || index >= m_stacks.size())
        return;
    const int from = m_current;
    if (m_tabBarSubscribed)
        m_manager.indexChangingHandler(from);
    callIfPresent(topScreen(from), "screenDeactivated");

    m_current = index;
    emit currentIndexChanged();
    if (screenCount(index) == 0)
        emit rootScreenRequested(index); // a new root becomes active through its StackView
    else
        callIfPresent(topScreen(index), "screenActivated");
    if (m_tabBarSubscribed)
        m_manager.indexChangeHandler();
}

void TabShell::backButton_clickHandler() { m_manager.backButton_clickHandler(); }

bool TabShell::pressBackKey()
{
    QObject *screen = topScreen(selectedTab());
    auto *content = screen ? screen->property("navigationContent").value<QQuickItem *>() : nullptr;
    if (!content)
        return false;
    // The navigation area is one control or a container of controls; back buttons say so.
    QList<QQuickItem *> candidates{content};
    candidates << content->childItems();
    for (QQuickItem *item : std::as_const(candidates)) {
        if (item->property("goesBack").toBool() && item->window() && item->isVisible() && item->isEnabled()) {
            QMetaObject::invokeMethod(item, "clicked");
            return true;
        }
    }
    return false;
}

int TabShell::selectedTab() const { return m_current < m_stacks.size() ? m_current : -1; }

QObject *TabShell::stack(int tab) const
{
    return tab >= 0 && tab < m_stacks.size() ? m_stacks[tab].data() : nullptr;
}

int TabShell::tabOf(QObject *s) const
{
    for (int i = 0; i < m_stacks.size(); ++i)
        if (m_stacks[i] == s)
            return i;
    return -1;
}

int TabShell::screenCount(int tab) const
{
    QObject *s = stack(tab);
    return s ? s->property("depth").toInt() : 0;
}

QObject *TabShell::topScreen(int tab) const
{
    QObject *s = stack(tab);
    return s ? s->property("currentItem").value<QObject *>() : nullptr;
}

NavigationArea TabShell::navigationArea(QObject *screen) const
{
    if (!screen)
        return NavigationArea::Unset;
    auto *content = screen->property("navigationContent").value<QQuickItem *>();
    if (!content)
        return NavigationArea::Unset;
    if (content == m_backButton)
        return NavigationArea::BackButtonOnly;
    // A control given directly is one control; any other item is a container of controls.
    if (content->inherits("QQuickControl"))
        return NavigationArea::OtherControls;
    const QList<QQuickItem *> children = content->childItems();
    if (children.isEmpty())
        return NavigationArea::Empty;
    if (children.size() == 1 && children.first() == m_backButton)
        return NavigationArea::BackButtonOnly;
    return NavigationArea::OtherControls;
}

void TabShell::giveBackButton(QObject *screen)
{
    if (screen && m_backButton && screen->metaObject()->indexOfProperty("navigationContent") >= 0)
        screen->setProperty("navigationContent", QVariant::fromValue<QQuickItem *>(m_backButton));
}

void TabShell::clearNavigationArea(QObject *screen)
{
    if (screen && screen->metaObject()->indexOfProperty("navigationContent") >= 0)
        screen->setProperty("navigationContent", QVariant::fromValue<QQuickItem *>(nullptr));
}

void TabShell::detachBackButton()
{
    if (m_backButton)
        m_backButton->setParentItem(nullptr);
}

void TabShell::subscribeToTabBar() { m_tabBarSubscribed = true; }

void TabShell::subscribeToTab(int tab)
{
    QObject *s = stack(tab);
    if (!s)
        return;
    m_lastTop.insert(tab, QPointer<QObject>(topScreen(tab)));
    const QMetaObject *mo = s->metaObject();
    const int signal = mo->indexOfSignal("currentItemChanged()");
    const int slot = metaObject()->indexOfSlot("stackTopChanged()");
    if (signal >= 0 && slot >= 0)
        QObject::connect(s, mo->method(signal), this, metaObject()->method(slot));
}

void TabShell::stackTopChanged()
{
    const int tab = tabOf(sender());
    if (tab < 0)
        return;
    QPointer<QObject> previous = m_lastTop.value(tab);
    QObject *now = topScreen(tab);
    m_lastTop.insert(tab, QPointer<QObject>(now));
    if (previous == now)
        return;
    // The covered or popped screen gives the button up before the new top asks for it.
    if (previous)
        m_manager.elementRemoved(previous);
    if (now)
        m_manager.elementAdded(now);
}

void TabShell::popTopScreen(int tab)
{
    if (screenCount(tab) > 1)
        emit popRequested(tab);
}

void TabShell::callIfPresent(QObject *screen, const char *function)
{
    if (!screen)
        return;
    const QByteArray signature = QByteArray(function) + "()";
    if (screen->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(screen, function);
}

} // namespace shell
