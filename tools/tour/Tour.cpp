#include "Tour.h"

#include "UiDriver.h"

#include "shell/AppStart.h"
#include "services/tarvelo/ConfigurationFile.h"
#include "model/GlobalSettings.h"

#include "localstore/StoreLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <functional>

namespace tour {

namespace {

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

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

// Copies the stored data into `to`, so the tour starts from what the app holds and leaves it
// as it was.
bool copyStoredData(const QString &from, const QString &to)
{
    if (!QDir(from).exists())
        return true;
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// An address on 127.0.0.1 where nothing listens: a port just given up by a listener of ours.
QString refusingAddress()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return QStringLiteral("http://127.0.0.1:9");
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// Points the app's gateway and data service at `address`, in a copy of its configuration.
bool pointAt(const QString &address, const QString &folder)
{
    const QString copy = QDir(folder).filePath(QStringLiteral("refusing.conf"));
    const QString current = services::tarvelo::ConfigurationFile::path();
    QFile::remove(copy);
    if (QFile::exists(current) && !QFile::copy(current, copy))
        return false;
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    {
        QSettings settings(copy, QSettings::IniFormat);
        settings.setValue(QStringLiteral("ApiServer"), address + QStringLiteral("/gateway.php"));
        settings.setValue(QStringLiteral("DataServiceBaseUrl"), address);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    (void)model::GlobalSettings::load({QStringLiteral("tarvelo-tour"), QStringLiteral("--config"), copy});
    return true;
}

// One run of the app in one profile, driven by taps; writes its pictures.
class Walk
{
public:
    Walk(QQuickWindow *window, QString directory, QString profile)
        : m_window(window), m_ui(window), m_dir(std::move(directory)), m_profile(std::move(profile)) {}

    int failures() const { return m_failures; }

    // Every screen as it opens.
    void screens()
    {
        if (!start())
            return;
        shoot("About");

        if (!openTab("Countries"))
            return;
        shoot("Countries");
        if (!openRow("Countries", "Sites"))
            return;
        shoot("Sites");
        if (!openRow("Sites in ", "LatestInfo"))
            return;
        shoot("LatestInfo");

        if (openWith(QAccessible::Button, "Add info", "AddInfo"))
            shoot("AddInfo");
        back("LatestInfo");
        if (openWith(QAccessible::Button, "Site details", "ExtraInfo"))
            shoot("ExtraInfo");

        back("Sites");
        if (openWith(QAccessible::Button, "Add New Site", "AddSite"))
            shoot("AddSite");
        back("Sites");
        if (openWith(QAccessible::Button, "Map", "Maps"))
            shoot("Maps");

        // The login screen follows a form the server accepted while sharing is on; the tour
        // sends nothing to a server it does not own, so it puts the screen on the stack itself.
        // Offscreen it has no web view and shows its message.
        QMetaObject::invokeMethod(m_window, "pushScreen", Q_ARG(QVariant, 1),
                                  Q_ARG(QVariant, QStringLiteral("views/FBLogin.qml")), Q_ARG(QVariant, QVariantMap()));
        settle();
        QObject *controller = top() ? top()->property("controller").value<QObject *>() : nullptr;
        waitUntil([&] { return controller && controller->property("stage").toString() == QLatin1String("message"); }, 3000);
        if (expectScreen("FBLogin"))
            shoot("FBLogin");
        // The login screen hides the tab bar: the user leaves it first.
        openWith(QAccessible::Button, "Cancel", "Maps");

        // The roots of the other two tabs.
        if (openTab("Store")) {
            expectStoreItems();
            shoot("Store");
        }
        if (openTab("Settings"))
            shoot("Settings");
    }

    // Each form sent to a server that does not answer: its error state. The app is pointed
    // at such an address before this run starts.
    void failingForms()
    {
        if (!start() || !openTab("Countries") || !openRow("Countries", "Sites") || !openRow("Sites in ", "LatestInfo"))
            return;
        if (openWith(QAccessible::Button, "Add info", "AddInfo"))
            sendAndShootError("AddInfo", "Add sighting");
        back("LatestInfo");
        back("Sites");
        if (openWith(QAccessible::Button, "Add New Site", "AddSite"))
            sendAndShootError("AddSite", "Add site");
    }

private:
    QObject *startup() const { return m_window->property("startup").value<QObject *>(); }
    QObject *stack() const
    {
        const QVariantList stacks = m_window->property("tabStacks").toList();
        QObject *tabShell = m_window->property("tabShell").value<QObject *>();
        const int tab = tabShell ? tabShell->property("currentIndex").toInt() : -1;
        return tab >= 0 && tab < stacks.size() ? stacks[tab].value<QObject *>() : nullptr;
    }
    QObject *top() const { return stack() ? stack()->property("currentItem").value<QObject *>() : nullptr; }
    QString topName() const { return top() ? top()->objectName() : QString(); }

    void fail(const QString &what)
    {
        QTextStream(stderr) << "tour: " << m_profile << ": " << what << "\n";
        ++m_failures;
    }

    // The start-up call has had its outcome and the splash picture went on its own.
    bool start()
    {
        if (!waitUntil([&] { return startup() && startup()->property("status").toString() != QLatin1String("pending"); }, 20000)) {
            fail(QStringLiteral("the start-up call had no outcome"));
            return false;
        }
        if (!waitUntil([&] { return !m_window->property("splashShown").toBool(); }, 5000)) {
            fail(QStringLiteral("the splash picture stayed"));
            return false;
        }
        settle();
        return true;
    }

    bool expectScreen(const char *name)
    {
        if (topName() == QLatin1String(name))
            return true;
        fail(QStringLiteral("expected screen %1, found \"%2\"").arg(QLatin1String(name), topName()));
        return false;
    }

    // The tour runs after a synchronisation, so the Store shows the items it stored; an empty
    // shelf here means the items were lost on the way to the screen.
    void expectStoreItems()
    {
        QObject *list = top() ? top()->property("list").value<QObject *>() : nullptr;
        if (!list || list->property("count").toInt() == 0)
            fail(QStringLiteral("the Store lists no items"));
    }

    // Whether the top screen still has work under way that changes its picture: a list waiting
    // for the fill timer its activation started, or a map picture still loading.
    bool screenPending() const
    {
        QObject *controller = top() ? top()->property("controller").value<QObject *>() : nullptr;
        return controller && (controller->property("fillPending").toBool() || controller->property("loading").toBool());
    }

    // Waits for the running transition to end, then for the screen it showed to fill.
    void settle()
    {
        pause(100);
        waitUntil([&] { return !stack() || !stack()->property("busy").toBool(); }, 3000);
        if (!waitUntil([&] { return !screenPending(); }, 3000))
            fail(QStringLiteral("%1 did not finish filling").arg(topName()));
        pause(50);
    }

    void shoot(const char *screen)
    {
        const QImage image = m_window->grabWindow();
        const QString path = QDir(m_dir).filePath(m_profile + QLatin1Char('-') + QLatin1String(screen) + QStringLiteral(".png"));
        if (image.isNull() || !image.save(path)) {
            QTextStream(stderr) << "tour: could not write " << path << "\n";
            ++m_failures;
            return;
        }
        QTextStream(stdout) << path << "\n";
    }

    // A tap where the control lies in the window, else its press action, as a screen reader
    // user reaches a control scrolled out of sight.
    bool activate(QAccessibleInterface *control) { return m_ui.tap(control) || UiDriver::press(control); }

    // Acts (`act` returns false while what it taps is not there yet) until `next` is on top.
    bool open(const char *next, const std::function<bool()> &act, const QString &how)
    {
        QElapsedTimer t;
        t.start();
        const QString from = topName();
        while (topName() == from && t.elapsed() < 8000) {
            if (!stack()->property("busy").toBool() && act())
                waitUntil([&] { return topName() != from; }, 1000);
            else
                pause(50);
        }
        if (topName() == from) {
            fail(QStringLiteral("no way from %1 to %2 (%3)").arg(from, QLatin1String(next), how));
            return false;
        }
        settle();
        return expectScreen(next);
    }

    bool openTab(const char *tab)
    {
        const QString name = QLatin1String(tab);
        if (topName() == name)
            return true;
        return open(tab, [&] { return activate(m_ui.find(QAccessible::PageTab, name)); }, QStringLiteral("its tab"));
    }

    // Taps the first row of the list whose name starts with `list`.
    bool openRow(const char *list, const char *next)
    {
        return open(next, [&] { return activate(m_ui.firstRow(listNamed(QLatin1String(list)))); },
                    QStringLiteral("the first row of %1").arg(QLatin1String(list)));
    }

    bool openWith(QAccessible::Role role, const char *name, const char *next)
    {
        return open(next, [&] { return activate(m_ui.find(role, QLatin1String(name))); },
                    QStringLiteral("\"%1\"").arg(QLatin1String(name)));
    }

    QAccessibleInterface *listNamed(const QString &prefix) const
    {
        // Lists are few: walk them by role and take the one whose name fits.
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(m_window);
        std::function<QAccessibleInterface *(QAccessibleInterface *)> search = [&](QAccessibleInterface *at) -> QAccessibleInterface * {
            for (int i = 0; at && i < at->childCount(); ++i) {
                QAccessibleInterface *child = at->child(i);
                if (!child || child->state().invisible)
                    continue;
                if (child->role() == QAccessible::List && child->text(QAccessible::Name).startsWith(prefix))
                    return child;
                if (QAccessibleInterface *found = search(child))
                    return found;
            }
            return nullptr;
        };
        return search(root);
    }

    // Back through the screens' back buttons until `screen` is on top.
    void back(const char *screen)
    {
        waitUntil([&] {
            if (topName() == QLatin1String(screen) || !stack() || stack()->property("depth").toInt() <= 1)
                return true;
            if (!stack()->property("busy").toBool()) {
                const QString from = topName();
                if (activate(m_ui.find(QAccessible::Button, QStringLiteral("Back"))))
                    waitUntil([&] { return topName() != from; }, 1000);
            }
            return false;
        }, 5000);
        settle();
        expectScreen(screen);
    }

    // A form as it stands after its add button was pressed and the call did not get through.
    void sendAndShootError(const char *screen, const char *button)
    {
        if (!activate(m_ui.find(QAccessible::Button, QLatin1String(button)))) {
            fail(QStringLiteral("%1 has no \"%2\" button").arg(QLatin1String(screen), QLatin1String(button)));
            return;
        }
        if (!waitUntil([&] { return m_ui.find(QAccessible::AlertMessage) != nullptr; }, 15000)) {
            fail(QStringLiteral("%1 shows no error after a failed call").arg(QLatin1String(screen)));
            return;
        }
        settle();
        shoot((QByteArray(screen) + "-error").constData());
    }

    QQuickWindow *m_window;
    UiDriver m_ui;
    QString m_dir;
    QString m_profile;
    int m_failures = 0;
};

} // namespace

QList<Tour::Profile> Tour::profiles()
{
    const QString version = QStringLiteral("LNX tour");
    return {
        {QStringLiteral("320dpi"), {320, 320, QSize(640, 960), version}},
        {QStringLiteral("240dpi"), {240, 240, QSize(480, 800), version}},
        {QStringLiteral("tablet"), {160, 160, QSize(768, 1024), version}},
        {QStringLiteral("playbook"), {160, 160, QSize(600, 1024), version}},
        {QStringLiteral("phone"), {160, 160, QSize(320, 480), version}},
    };
}

int Tour::run()
{
    if (!QDir().mkpath(m_directory)) {
        QTextStream(stderr) << "tarvelo-tour: cannot create " << m_directory << "\n";
        return 1;
    }
    QTemporaryDir scratch;
    const QString data = QDir(scratch.path()).filePath(QStringLiteral("data"));
    if (!scratch.isValid() || !QDir().mkpath(data) || !copyStoredData(platform::StoreLocation::folder(), data)) {
        QTextStream(stderr) << "tarvelo-tour: cannot copy the app's stored data\n";
        return 1;
    }
    qputenv("TARVELO_DATA_DIR", QFile::encodeName(data));

    int failures = 0;
    const auto walkAll = [&](void (Walk::*part)()) {
        for (const Profile &p : profiles()) {
            QQmlApplicationEngine engine;
            QQuickWindow *window = shell::AppStart::load(engine, p.facts);
            if (!window) {
                QTextStream(stderr) << "tarvelo-tour: the app's window did not load\n";
                ++failures;
                return;
            }
            Walk walk(window, m_directory, p.name);
            (walk.*part)();
            failures += walk.failures();
            window->close();
            // Answers still under way belong to this engine's objects: let them land first.
            pause(100);
        }
    };
    walkAll(&Walk::screens);
    if (!pointAt(refusingAddress(), scratch.path())) {
        QTextStream(stderr) << "tarvelo-tour: cannot write a configuration of its own\n";
        return 1;
    }
    walkAll(&Walk::failingForms);
    return failures == 0 ? 0 : 1;
}

} // namespace tour
