#pragma once

#include "shell/App.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// The real Main.qml in its own engine, offscreen, with helpers to reach its parts.
class MainHarness
{
public:
    explicit MainHarness(const views::RuntimeFacts &facts = views::RuntimeFacts{160, 160, QSize(320, 480), "LNX test"})
    {
        shell::App::setRuntimeFacts(facts);
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->load(QUrl(QStringLiteral("qrc:/Tarvelo/Main.qml")));
        if (!m_engine->rootObjects().isEmpty())
            m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    }
    ~MainHarness()
    {
        if (m_window)
            m_window->close();
        m_engine.reset();
    }

    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    [[nodiscard]] QObject *startup() const { return object("startup"); }
    [[nodiscard]] QObject *tabShell() const { return object("tabShell"); }
    [[nodiscard]] QObject *stack(int tab) const
    {
        const QVariantList stacks = m_window->property("tabStacks").toList();
        return stacks.value(tab).value<QObject *>();
    }
    [[nodiscard]] QQuickItem *top(int tab) const
    {
        QObject *s = stack(tab);
        return s ? s->property("currentItem").value<QQuickItem *>() : nullptr;
    }
    [[nodiscard]] int depth(int tab) const { return stack(tab) ? stack(tab)->property("depth").toInt() : 0; }
    [[nodiscard]] QQuickItem *about() const { return top(0); }
    [[nodiscard]] QString aboutState() const { return about() ? about()->state() : QString(); }
    [[nodiscard]] bool tabBarVisible() const
    {
        auto *bar = m_window->findChild<QQuickItem *>(QStringLiteral("tabBar"));
        return bar && bar->isVisible();
    }
    [[nodiscard]] QQuickItem *backButton() const { return m_window->property("sharedBackButton").value<QQuickItem *>(); }
    [[nodiscard]] int currentTab() const { return tabShell()->property("currentIndex").toInt(); }

    void selectTab(int tab) { QMetaObject::invokeMethod(tabShell(), "selectTab", Q_ARG(int, tab)); }
    void push(int tab, const QString &url, const QVariantMap &properties = {})
    {
        QMetaObject::invokeMethod(m_window, "pushScreen", Q_ARG(QVariant, tab), Q_ARG(QVariant, url),
                                  Q_ARG(QVariant, properties));
    }
    void pop(int tab) { QMetaObject::invokeMethod(m_window, "popScreen", Q_ARG(QVariant, tab)); }
    // A tap on a row of a list, the row first scrolled fully into view; false when the list
    // never made that row.
    [[nodiscard]] bool tapRow(QQuickItem *list, int row) const
    {
        if (!list)
            return false;
        constexpr int Contain = 4; // ListView.Contain
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, Contain));
        QQuickItem *item = nullptr;
        if (!QTest::qWaitFor([&] {
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
                return item != nullptr;
            }, 5000))
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
        return true;
    }
    // Waits for the stack's transitions to end.
    bool settle(int tab) const
    {
        return QTest::qWaitFor([&] { return !stack(tab)->property("busy").toBool(); }, 5000);
    }
    bool waitForStartup() const
    {
        return QTest::qWaitFor([&] { return startup()->property("status").toString() != QLatin1String("pending"); }, 10000);
    }

private:
    [[nodiscard]] QObject *object(const char *name) const { return m_window ? m_window->property(name).value<QObject *>() : nullptr; }

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};
