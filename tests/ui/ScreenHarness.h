#pragma once

#include "shell/App.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// Runs the real screens of the Tarvelo module offscreen: a window with one StackView, as one
// tab of the shell, in the display profile given. Screens are pushed with their record.
class ScreenHarness
{
public:
    explicit ScreenHarness(const views::RuntimeFacts &facts)
    {
        shell::App::setRuntimeFacts(facts);
        m_engine = std::make_unique<QQmlEngine>();
        QObject::connect(m_engine.get(), &QQmlEngine::warnings, [this](const QList<QQmlError> &warnings) {
            for (const QQmlError &w : warnings)
                m_warnings << w.toString();
        });
        QQmlComponent component(m_engine.get());
        component.setData(QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls
import Tarvelo
Window {
    width: App.initialWidth
    height: App.initialHeight
    visible: true
    property alias stack: stack
    StackView { id: stack; anchors.fill: parent }
    Component { id: plain; Item { objectName: "cover" } }
    function open(url, props) { return stack.push(url, props, StackView.Immediate) }
    function cover() { return stack.push(plain, {}, StackView.Immediate) }
    function back() { return stack.pop(StackView.Immediate) }
})"),
                          QUrl(QStringLiteral("qrc:/tests/ScreenHarness.qml")));
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!m_window)
            qWarning().noquote() << component.errorString();
    }
    ~ScreenHarness()
    {
        m_window.reset();
        m_engine.reset();
    }

    [[nodiscard]] QQuickWindow *window() const { return m_window.get(); }
    [[nodiscard]] QQuickItem *stack() const { return m_window->property("stack").value<QQuickItem *>(); }
    [[nodiscard]] QQuickItem *current() const { return stack()->property("currentItem").value<QQuickItem *>(); }
    [[nodiscard]] int depth() const { return stack()->property("depth").toInt(); }
    [[nodiscard]] const QStringList &warnings() const { return m_warnings; }

    // Pushes a screen of the module (e.g. "Countries") with its record, at once.
    QQuickItem *open(const QString &screen, const QVariant &record = {})
    {
        QVariantMap props;
        if (record.isValid())
            props.insert(QStringLiteral("record"), record);
        QVariant pushed;
        QMetaObject::invokeMethod(m_window.get(), "open", Q_RETURN_ARG(QVariant, pushed),
                                  Q_ARG(QVariant, QStringLiteral("qrc:/Tarvelo/views/%1.qml").arg(screen)),
                                  Q_ARG(QVariant, props));
        return pushed.value<QQuickItem *>();
    }
    // Covers the top screen with a plain item, as a pushed screen would.
    void cover()
    {
        QVariant pushed;
        QMetaObject::invokeMethod(m_window.get(), "cover", Q_RETURN_ARG(QVariant, pushed));
    }
    void back()
    {
        QVariant popped;
        QMetaObject::invokeMethod(m_window.get(), "back", Q_RETURN_ARG(QVariant, popped));
    }

    // Every item below root (delegates included) with this object name, in tree order.
    static QList<QQuickItem *> items(QQuickItem *root, const QString &name)
    {
        QList<QQuickItem *> found;
        if (!root)
            return found;
        for (QQuickItem *child : root->childItems()) {
            if (child->objectName() == name)
                found << child;
            found << items(child, name);
        }
        return found;
    }
    static QQuickItem *item(QQuickItem *root, const QString &name)
    {
        const QList<QQuickItem *> all = items(root, name);
        return all.isEmpty() ? nullptr : all.first();
    }

    // A left click at the centre of an item.
    void click(QQuickItem *target) const
    {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QStringList m_warnings;
};

// The four display profiles the app is shown in.
inline views::RuntimeFacts profileFacts(double appDpi, QSize size)
{
    views::RuntimeFacts f;
    f.runtimeDpi = appDpi;
    f.applicationDpi = appDpi;
    f.size = size;
    f.platformVersion = QStringLiteral("Linux test");
    return f;
}
inline views::RuntimeFacts phoneFacts() { return profileFacts(160, {320, 480}); }
