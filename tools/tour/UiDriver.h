#pragma once

#include <QAccessible>
#include <QString>

class QQuickWindow;

namespace tour {

// Reaches the app's window from outside, as a user or a screen reader does: finds controls by
// their accessible role and name, taps them with synthesized mouse clicks at their centre and
// presses them through their accessible press action.
class UiDriver
{
public:
    explicit UiDriver(QQuickWindow *window) : m_window(window) {}

    // The first visible control of `role` named `name` (any name when empty) below `within`
    // (the whole window when null), in the order a screen reader walks them.
    [[nodiscard]] QAccessibleInterface *find(QAccessible::Role role, const QString &name = {},
                                             QAccessibleInterface *within = nullptr) const;
    // The visible row of a list nearest its top: the first row a user sees.
    [[nodiscard]] QAccessibleInterface *firstRow(QAccessibleInterface *list) const;
    // A tap at the centre of the control; false when it has no place in the window.
    bool tap(QAccessibleInterface *control) const;
    // The control's accessible press action; false when it has none.
    static bool press(QAccessibleInterface *control);

private:
    QQuickWindow *m_window;
};

} // namespace tour
