// The tarvelo executable: reads the configuration and the device emulation options, then opens
// the app's window (or walks every screen offscreen with --tour DIR).
#include "model/GlobalSettings.h"
#include "shell/App.h"
#include "shell/LaunchOptions.h"
#include "shell/StartupProbe.h"
#include "shell/Tour.h"
#include "shell/Typefaces.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTextStream>
#include <QtWebView/QtWebView>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool wantsTour(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--tour") == 0 || std::strncmp(argv[i], "--tour=", 7) == 0)
            return true;
    return false;
}

bool noDisplay()
{
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#else
    return false;
#endif
}

} // namespace

int main(int argc, char **argv)
{
    const bool tour = wantsTour(argc, argv);
    if (tour)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else if (noDisplay()) {
        std::fputs("tarvelo: no display found; try: ./run --tour DIR (writes every screen as PNG)\n", stderr);
        return 2;
    }

    // The login dialog's web view needs its back-end prepared before the application object.
    QtWebView::initialize();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tarvelo"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tarvelo"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Tarvelo/assets/icons/about-128.png")));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    const QStringList arguments = QGuiApplication::arguments();
    const shell::LaunchOptions options = shell::LaunchOptions::parse(arguments);
    if (options.helpRequested()) {
        QTextStream(stdout) << shell::LaunchOptions::usage();
        return 0;
    }
    if (!options.error().isEmpty()) {
        QTextStream(stderr) << "tarvelo: " << options.error() << "\n" << shell::LaunchOptions::usage();
        return 2;
    }

    const QStringList missing = model::GlobalSettings::load(arguments);
    if (!missing.isEmpty())
        QTextStream(stderr) << model::GlobalSettings::missingKeysLine(missing) << "\n";

    shell::Typefaces::install();

    if (options.tour())
        return shell::Tour(options.tourDirectory()).run();

#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    shell::App::setRuntimeFacts(shell::LaunchOptions::fromScreen(QGuiApplication::primaryScreen()));
#else
    shell::App::setRuntimeFacts(options.facts());
#endif

    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Tarvelo/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    if (shell::StartupProbe::wanted())
        new shell::StartupProbe(engine.rootObjects().first(), qobject_cast<QQuickWindow *>(engine.rootObjects().first()));
#if !defined(Q_OS_ANDROID) && !defined(Q_OS_IOS)
    // An emulated device taller than the desktop: the window shrinks and the app is scaled to
    // fit it, keeping its layout.
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first()); window && window->screen()) {
        const QSize room = window->screen()->availableGeometry().size() - QSize(32, 64);
        const QSize size = window->size();
        const double fit = std::min({1.0, double(room.width()) / size.width(), double(room.height()) / size.height()});
        if (fit < 1.0 && fit > 0.0)
            window->resize(QSize(int(size.width() * fit), int(size.height() * fit)));
    }
#endif
    return QGuiApplication::exec();
}
