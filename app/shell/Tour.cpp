/*
 * Loads the app's QML once per display profile, drives it from screen to screen and saves a PNG of
 * each stop. The code steers the running app from outside: it reads properties and calls functions
 * of the root window by name, and waits in nested event loops, so the app keeps working between
 * steps. A step that goes wrong prints a line to stderr and raises a failure count. These counts
 * are summed over the profiles and decide the exit code.
 */
#include "Tour.h"

#include "App.h"
#include "model/proxy/CountriesProxy.h"
#include "model/proxy/CurrentProxy.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <functional>

namespace shell {

namespace {

// The name becomes the prefix of the picture files, so it has to be unique among the profiles or
// one would overwrite another's pictures.
struct Profile {
    const char *name;
    RuntimeFacts facts;
};

QList<Profile> profiles()
{
    const QString version = QStringLiteral("LNX tour");
    return {
        {"320dpi", {320, 320, QSize(640, 960), version}},
        {"240dpi", {240, 240, QSize(480, 800), version}},
        {"tablet", {160, 160, QSize(768, 1024), version}},
        {"playbook", {160, 160, QSize(600, 1024), version}},
        {"phone", {160, 160, QSize(320, 480), version}},
    };
}

// Runs a nested event loop instead of sleeping: timers, transitions and network answers go on
// during the wait, and the tour depends on them.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Tests the condition before the first pause, so one that already holds costs no time. It returns
// false on timeout, and callers that ignore the result simply carry on with the walk.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        pause(20);
    }
    return true;
}

// The signature must be in Qt's normalised form with its parameter types, such as
// "tourChoose(QVariant)", since an untyped QML parameter is a QVariant. A null object has no
// functions.
bool hasFunction(QObject *o, const char *signature)
{
    return o && o->metaObject()->indexOfMethod(signature) >= 0;
}

// Walks the screens of one profile in one window.
class Walk
{
public:
    Walk(QQuickWindow *window, QObject *main, QString directory, QString profile)
        : m_window(window), m_main(main), m_dir(std::move(directory)), m_profile(std::move(profile)) {}

    int failures() const { return m_failures; }

    void run()
    {
        // A missing property gives a null pointer here, and the wait below then runs for its full
        // 20 seconds.
        QObject *startup = m_main->property("startup").value<QObject *>();
        waitUntil([&] { return startup && startup->property("status").toString() != QLatin1String("pending"); }, 20000);
        m_main->setProperty("splashShown", false);
        settle(500);
        shoot("About");

        QObject *tabShell = m_main->property("tabShell").value<QObject *>();
        // Tab 1 is also the initial value of m_tab, so stack() and the tab shown agree from here
        // on.
        QMetaObject::invokeMethod(tabShell, "selectTab", Q_ARG(int, 1));
        settle(400);
        if (!expectScreen("Countries"))
            return;
        shoot("Countries");

        // Each later stop in this tab is reached through Sites, and so a failure here ends the
        // walk of this profile, including the other tabs.
        if (!open("Countries", "Sites", [&](QObject *s) { return choose(s, 0); }, [&] { return pushSites(); }))
            return;
        shoot("Sites");

        if (!open("Sites", "LatestInfo", [&](QObject *s) { return choose(s, 0); }, [&] { return pushLatestInfo(); }))
            return;
        shoot("LatestInfo");

        // The information form, empty and in its error state.
        if (open("LatestInfo", "AddInfo", [&](QObject *s) { return call(s, "openAddInfo"); },
                 [&] { return pushWithSite("views/AddInfo.qml"); }))
            shootForm("AddInfo");
        // popTo takes at most one step per call, so it is polled until the wanted screen is back
        // on top.
        waitUntil([&] { return popTo("LatestInfo"); }, 3000);
        settle(300);

        if (open("LatestInfo", "ExtraInfo",
                 [&](QObject *s) { return call(s, "tourOpenDetails"); }, [&] { return pushWithSite("views/ExtraInfo.qml"); }))
            shoot("ExtraInfo");

        // Back to the Sites screen for the site form and the map.
        waitUntil([&] { return popTo("Sites"); }, 3000);
        settle(300);
        if (open("Sites", "AddSite", [&](QObject *s) { return call(s, "openAddSite"); },
                 [&] { return pushWithCountry("views/AddSite.qml"); }))
            shootForm("AddSite");
        waitUntil([&] { return popTo("Sites"); }, 3000);
        settle(300);
        if (open("Sites", "Maps", [&](QObject *s) { return call(s, "tourOpenMap"); }, [&] { return pushWithCountry("views/Maps.qml"); }))
            shoot("Maps");

        // The Facebook login screen: offscreen it has no web view, so it shows its message.
        if (push(QStringLiteral("views/FBLogin.qml"), {})) {
            settle(400);
            // Read only after the pause, when the pushed screen has had time to become the top
            // one; the pointer is then kept for the whole wait.
            QObject *controller = top() ? top()->property("controller").value<QObject *>() : nullptr;
            waitUntil([&] { return controller && controller->property("stage").toString() == QLatin1String("message"); }, 3000);
            if (expectScreen("FBLogin"))
                shoot("FBLogin");
        }

        // The roots of the other two tabs.
        for (int tab : {2, 3}) {
            QMetaObject::invokeMethod(tabShell, "selectTab", Q_ARG(int, tab));
            // Must change together with the selected tab: stack(), and with it every look at the
            // top screen, goes by this number.
            m_tab = tab;
            settle(400);
            if (!expectScreen(tab == 2 ? "Store" : "Settings"))
                continue;
            if (tab == 2)
                expectStoreItems();
            shoot(topName().toLatin1().constData());
        }
    }

private:
    // Fetched anew on each use, because the screens change under the walk. A tab without a stack
    // gives null, which top() and topName() pass on as null and an empty name.
    QObject *stack() const
    {
        const QVariantList stacks = m_main->property("tabStacks").toList();
        return m_tab < stacks.size() ? stacks[m_tab].value<QObject *>() : nullptr;
    }
    QObject *top() const { return stack() ? stack()->property("currentItem").value<QObject *>() : nullptr; }
    QString topName() const { return top() ? top()->objectName() : QString(); }

    bool expectScreen(const char *name)
    {
        if (topName() == QLatin1String(name))
            return true;
        QTextStream(stderr) << "tour: " << m_profile << ": expected screen " << name << ", found \""
                            << topName() << "\"\n";
        ++m_failures;
        return false;
    }

    // The tour runs after a synchronisation, so the Store shows the items it stored; an empty
    // shelf here means the items were lost on the way to the screen.
    void expectStoreItems()
    {
        // top() cannot be null here: expectScreen has just matched its name.
        QObject *list = top()->property("list").value<QObject *>();
        if (list && list->property("count").toInt() > 0)
            return;
        QTextStream(stderr) << "tour: " << m_profile << ": the Store lists no items\n";
        ++m_failures;
    }

    // Whether the top screen still has work under way that changes its picture: a list waiting
    // for the fill timer its activation started, or a map picture still loading.
    bool screenPending() const
    {
        // A property the controller lacks reads as false, so screens without a fill or a picture
        // to load count as finished.
        QObject *controller = top() ? top()->property("controller").value<QObject *>() : nullptr;
        return controller && (controller->property("fillPending").toBool() || controller->property("loading").toBool());
    }

    void settle(int ms)
    {
        // The fixed pause comes first so that a transition just asked for can begin; testing
        // "busy" at once could find the stack still idle.
        pause(ms);
        // Let running transitions finish before a picture is taken; a screen becomes active
        // (and starts its fill timer) when its transition ends, so wait for the fill after that.
        waitUntil([&] { return !stack() || !stack()->property("busy").toBool(); }, 3000);
        if (!waitUntil([&] { return !screenPending(); }, 3000)) {
            QTextStream(stderr) << "tour: " << m_profile << ": " << topName() << " did not finish filling\n";
            ++m_failures;
        }
        pause(50);
    }

    void shoot(const char *screen)
    {
        // Grabs the window's rendered content. With profile "phone" and screen "Sites" the file is
        // phone-Sites.png, and the suffix makes QImage choose the PNG format.
        const QImage image = m_window->grabWindow();
        const QString path = QDir(m_dir).filePath(m_profile + QLatin1Char('-') + QLatin1String(screen) + QStringLiteral(".png"));
        if (image.isNull() || !image.save(path)) {
            QTextStream(stderr) << "tour: could not write " << path << "\n";
            ++m_failures;
            return;
        }
        QTextStream(stdout) << path << "\n";
    }

    // A form as it opens, then as it shows a call that did not get through (nothing is sent).
    void shootForm(const char *screen)
    {
        shoot(screen);
        // The form must offer tourShowError itself; there is no fallback, and a form without it
        // counts as a failure after its first picture is written.
        if (!call(top(), "tourShowError")) {
            QTextStream(stderr) << "tour: " << m_profile << ": " << screen << " cannot show its error state\n";
            ++m_failures;
            return;
        }
        settle(100);
        shoot((QByteArray(screen) + "-error").constData());
    }

    // The result tells whether the screen has the function, not whether it achieved anything.
    // open() relies on this to choose between hook and fallback.
    static bool call(QObject *screen, const char *function)
    {
        const QByteArray sig = QByteArray(function) + "()";
        if (!hasFunction(screen, sig.constData()))
            return false;
        QMetaObject::invokeMethod(screen, function);
        return true;
    }

    static bool choose(QObject *screen, int row)
    {
        if (!hasFunction(screen, "tourChoose(QVariant)"))
            return false;
        QMetaObject::invokeMethod(screen, "tourChoose", Q_ARG(QVariant, row));
        return true;
    }

    // Opens `next` from `from` through the screen's own hook, else by pushing it directly. A
    // list fills a moment after its screen became active, so the choice is tried until it lands.
    bool open(const char *from, const char *next, const std::function<bool(QObject *)> &hook,
              const std::function<bool()> &fallback)
    {
        // Starting from the wrong screen is reported under the name of the expected starting
        // screen, and nothing is opened.
        if (topName() != QLatin1String(from))
            return expectScreen(from);
        QElapsedTimer t;
        t.start();
        // A hook can succeed without effect, for instance while the list is still empty, so it is
        // repeated about every 150 ms for up to 8 seconds. The fallback runs only if the screen
        // lacks the hook, and a failure is recorded at once if that push cannot be made either.
        while (topName() == QLatin1String(from) && t.elapsed() < 8000) {
            // Nothing is tried while a transition runs, so a second attempt cannot push the same
            // screen twice. stack() is not null, as the loop condition has just read the name of
            // its top screen.
            if (!stack()->property("busy").toBool() && !hook(top()) && !fallback()) {
                QTextStream(stderr) << "tour: " << m_profile << ": no way from " << from << " to " << next << "\n";
                ++m_failures;
                return false;
            }
            if (topName() == QLatin1String(from))
                pause(150);
        }
        settle(400);
        return expectScreen(next);
    }

    bool push(const QString &url, const QVariantMap &properties)
    {
        // True means that pushScreen was found and called; whether the screen really appeared is
        // left to expectScreen.
        return QMetaObject::invokeMethod(m_main, "pushScreen", Q_ARG(QVariant, 1), Q_ARG(QVariant, url),
                                         Q_ARG(QVariant, properties));
    }

    [[nodiscard]] static valueObjects::CountriesPtr country()
    {
        const auto tree = model::proxy::CountriesProxy::Countries();
        // A negative index, such as -1 for no selection, becomes a huge unsigned number and fails
        // the range test below, giving null.
        const auto i = static_cast<std::size_t>(model::proxy::CurrentProxy::CountryIndex());
        return i < tree->size() ? tree->at(i) : nullptr;
    }

    [[nodiscard]] static valueObjects::SitesPtr site()
    {
        const auto c = country();
        const auto i = static_cast<std::size_t>(model::proxy::CurrentProxy::SiteIndex());
        return c && c->sites() && i < c->sites()->size() ? c->sites()->at(i) : nullptr;
    }

    bool pushSites()
    {
        // The index has to be set before the push, because country() looks the record up through
        // it.
        model::proxy::CurrentProxy::setCountryIndex(0);
        return pushWithCountry(QStringLiteral("views/Sites.qml"));
    }
    bool pushLatestInfo()
    {
        // Set first for the same reason: site() reads this index, within the country already
        // chosen.
        model::proxy::CurrentProxy::setSiteIndex(0);
        return pushWithSite(QStringLiteral("views/LatestInfo.qml"));
    }
    bool pushWithCountry(const QString &url)
    {
        return push(url, {{QStringLiteral("record"), QVariant::fromValue(country())}});
    }
    bool pushWithSite(const QString &url)
    {
        return push(url, {{QStringLiteral("record"), QVariant::fromValue(site())}});
    }

    // One polling step: true when the screen is on top, otherwise it asks for a single pop and
    // returns false. From AddInfo above LatestInfo, the first call pops and a later one returns
    // true.
    bool popTo(const char *name)
    {
        if (topName() == QLatin1String(name))
            return true;
        // At the root there is nothing left to pop, so the polling stops; the next open() then
        // reports the wrong screen.
        if (!stack() || stack()->property("depth").toInt() <= 1)
            return true;
        if (!stack()->property("busy").toBool())
            QMetaObject::invokeMethod(m_main, "popScreen", Q_ARG(QVariant, 1));
        return false;
    }

    QQuickWindow *m_window;
    QObject *m_main;
    QString m_dir;
    QString m_profile;
    int m_failures = 0;
    int m_tab = 1; // the tab being walked
};

} // namespace

int Tour::run()
{
    if (!QDir().mkpath(m_directory)) {
        QTextStream(stderr) << "tarvelo: cannot create " << m_directory << "\n";
        return 1;
    }
    int failures = 0;
    for (const Profile &p : profiles()) {
        // Set before the engine loads Main.qml, so that the QML starts out with this profile's
        // facts. Each profile gets its own engine and window.
        App::setRuntimeFacts(p.facts);
        QQmlApplicationEngine engine;
        engine.load(QUrl(QStringLiteral("qrc:/Tarvelo/Main.qml")));
        // When loading fails, the engine has no root objects, and the whole tour stops with 1
        // without trying the remaining profiles.
        auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        if (!window) {
            QTextStream(stderr) << "tarvelo: the app's window did not load\n";
            return 1;
        }
        // The root object plays both parts: the window to grab and the object whose properties and
        // functions steer the app.
        Walk walk(window, window, m_directory, QString::fromLatin1(p.name));
        walk.run();
        failures += walk.failures();
        window->close();
        // Answers still under way belong to this engine's objects: let them land first.
        pause(100);
    }
    // The count is reduced to 0 or 1, since an exit status may keep only its low 8 bits: 256
    // failures would read as success.
    return failures == 0 ? 0 : 1;
}

} // namespace shell
