/*
 * Walks the window's accessibility tree to pick a control, then operates it by a synthesized click
 * or by its press action. The lookups return null when nothing fits, and both ways of acting turn
 * null into false, so a lookup's result can be passed straight on.
 */
#include "UiDriver.h"

#include <QAccessibleActionInterface>
#include <QQuickWindow>
#include <QTest>

namespace tour {

namespace {

bool shown(QAccessibleInterface *a)
{
    return a && a->isValid() && !a->state().invisible && !a->state().offscreen;
}

// Depth first, a parent before its descendants; a child that is not shown hides its whole subtree.
// `at` itself is not matched and must not be null.
QAccessibleInterface *search(QAccessibleInterface *at, QAccessible::Role role, const QString &name)
{
    for (int i = 0; i < at->childCount(); ++i) {
        QAccessibleInterface *child = at->child(i);
        if (!shown(child))
            continue;
        if (child->role() == role && (name.isEmpty() || child->text(QAccessible::Name) == name))
            return child;
        if (QAccessibleInterface *found = search(child, role, name))
            return found;
    }
    return nullptr;
}

} // namespace

QAccessibleInterface *UiDriver::find(QAccessible::Role role, const QString &name, QAccessibleInterface *within) const
{
    QAccessibleInterface *root = within ? within : QAccessible::queryAccessibleInterface(m_window);
    return root ? search(root, role, name) : nullptr;
}

QAccessibleInterface *UiDriver::firstRow(QAccessibleInterface *list) const
{
    if (!list)
        return nullptr;
    const QRect area = list->rect();
    QAccessibleInterface *best = nullptr;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *row = list->child(i);
        if (!shown(row) || row->role() != QAccessible::ListItem)
            continue;
        const QRect r = row->rect();
        // A row scrolled out above the list's top is not one a user can tap.
        if (r.center().y() < area.top())
            continue;
        // Compares positions, so child order decides only between equal tops.
        if (!best || r.top() < best->rect().top())
            best = row;
    }
    return best;
}

bool UiDriver::tap(QAccessibleInterface *control) const
{
    if (!shown(control))
        return false;
    // Accessible rectangles are in screen coordinates, the click needs window ones.
    const QPoint centre = m_window->mapFromGlobal(control->rect().center());
    if (!QRect(QPoint(), m_window->size()).contains(centre))
        return false;
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centre);
    return true;
}

bool UiDriver::press(QAccessibleInterface *control)
{
    QAccessibleActionInterface *actions = shown(control) ? control->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

} // namespace tour
