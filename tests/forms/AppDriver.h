#pragma once

#include "shell/MainHarness.h"

#include "views/AboutController.h"

#include <QAccessible>
#include <QJSValue>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

// The app's own Main.qml driven as a user would: to the Countries tab's screens and the forms
// on it, taps at the centre of items, keys into the focused one.
class AppDriver
{
public:
    AppDriver()
    {
        views::AboutController::resetBootedForTest();
        m_main = std::make_unique<MainHarness>();
    }

    // The start-up synchronisation answered; the splash picture, which takes no taps, is gone.
    [[nodiscard]] bool start()
    {
        if (!m_main->window() || !m_main->waitForStartup())
            return false;
        m_main->window()->setProperty("splashShown", false);
        return QTest::qWaitFor([&] { return !find(m_main->window()->contentItem(), "splash")->isVisible(); }, 5000);
    }

    [[nodiscard]] MainHarness &main() { return *m_main; }
    [[nodiscard]] QQuickWindow *window() const { return m_main->window(); }
    // The Countries tab's top screen.
    [[nodiscard]] QQuickItem *top() const { return m_main->top(1); }
    [[nodiscard]] QQuickItem *find(const char *name) const { return find(top(), QString::fromLatin1(name)); }
    // Presses a button of the social sandbox's dialog in the login screen's web view, again and
    // again (the view may still be on its way to the page, or show a fresh dialog) until the
    // screen has left or has its answer.
    bool pressInLoginDialog(const char *id)
    {
        QQuickItem *login = top();
        QObject *controller = login->property("controller").value<QObject *>();
        return QTest::qWaitFor([&] {
            if (top() != login || controller->property("stage").toString() != QLatin1String("loggingIn"))
                return true;
            QObject *view = login->property("webView").value<QObject *>();
            if (view && !view->property("loading").toBool())
                QMetaObject::invokeMethod(view, "runJavaScript",
                                          Q_ARG(QString, QStringLiteral("var b = document.getElementById('%1'); if (b) b.click()")
                                                             .arg(QLatin1String(id))),
                                          Q_ARG(QJSValue, QJSValue()));
            QTest::qWait(200);
            return false;
        }, 30000);
    }
    // A form's input by the field's name ("nameTxt").
    [[nodiscard]] QQuickItem *input(const char *field) const { return find(top(), QStringLiteral("%1Input").arg(field)); }
    [[nodiscard]] QQuickItem *focused() const { return m_main->window()->activeFocusItem(); }
    [[nodiscard]] bool settle() const { return m_main->settle(1); }
    // Whether the Countries tab shows this screen on top, once its transition ended.
    [[nodiscard]] bool shows(const char *screen, int timeoutMs = 10000) const
    {
        return QTest::qWaitFor([&] { return top() && top()->objectName() == QLatin1String(screen); }, timeoutMs) && settle();
    }

    void click(QQuickItem *target) const
    {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_main->window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // A tap on a row of the top screen's list ("sitesList").
    [[nodiscard]] bool tapRow(const char *list, int row) const { return m_main->tapRow(find(list), row); }
    void type(const QByteArray &text) const
    {
        for (char c : text)
            QTest::keyClick(m_main->window(), c);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) const { QTest::keyClick(m_main->window(), k, m); }

    // The Countries tab on the first country's Sites screen, its list filled.
    [[nodiscard]] bool openSites()
    {
        m_main->selectTab(1);
        if (!shows("Countries") || !QTest::qWaitFor([&] { return find("countriesList")->property("count").toInt() > 0; }))
            return false;
        return tapRow("countriesList", 0) && shows("Sites") && QTest::qWaitFor([&] { return find("sitesList")->property("count").toInt() > 0; });
    }
    // On from there to the first site's Latest information screen.
    [[nodiscard]] bool openLatestInfo()
    {
        if (!openSites())
            return false;
        return tapRow("sitesList", 0) && shows("LatestInfo");
    }
    // The Add site form, through the Sites screen's button.
    [[nodiscard]] bool openAddSite()
    {
        if (!openSites())
            return false;
        click(find("addNewBtn"));
        return shows("AddSite");
    }
    // The Add information form, through the Latest information screen's button.
    [[nodiscard]] bool openAddInfo()
    {
        if (!openLatestInfo())
            return false;
        click(find("addInfoButton"));
        return shows("AddInfo");
    }

    // The texts of a list's delegates' property, as far as they are made.
    [[nodiscard]] static QStringList rowTexts(QQuickItem *list, const char *property)
    {
        QStringList texts;
        QQuickItem *content = list->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *row : content->childItems())
            texts << row->property(property).toString();
        return texts;
    }

    // The texts of every row of a list view, each row brought into view to be made: a list
    // that grew past the screen keeps its last rows unmade. The view is left at its start.
    [[nodiscard]] static QStringList allRowTexts(QQuickItem *list, const char *property)
    {
        QStringList texts;
        const int count = list->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 2 /* ListView.Contain */));
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
            texts << (row ? row->property(property).toString() : QString());
        }
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        return texts;
    }

    [[nodiscard]] static QQuickItem *find(QQuickItem *root, const QString &name)
    {
        if (!root)
            return nullptr;
        for (QQuickItem *child : root->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem *found = find(child, name))
                return found;
        }
        return nullptr;
    }
    [[nodiscard]] static QQuickItem *find(QQuickItem *root, const char *name) { return find(root, QString::fromLatin1(name)); }

private:
    std::unique_ptr<MainHarness> m_main;
};

// The objectNames of the screens a tab's stack has shown on top, in order.
class TopScreens : public QObject
{
    Q_OBJECT

public:
    explicit TopScreens(QObject *stack) : m_stack(stack)
    {
        connect(stack, SIGNAL(currentItemChanged()), this, SLOT(note()));
        note();
    }
    [[nodiscard]] QStringList seen() const { return m_seen; }
    // Called with each new top screen's name the moment the stack shows it.
    std::function<void(const QString &)> onTop;

private slots:
    void note()
    {
        auto *top = m_stack ? m_stack->property("currentItem").value<QQuickItem *>() : nullptr;
        const QString name = top ? top->objectName() : QString();
        if (!m_seen.isEmpty() && m_seen.last() == name)
            return;
        m_seen << name;
        if (onTop)
            onTop(name);
    }

private:
    QPointer<QObject> m_stack;
    QStringList m_seen;
};
