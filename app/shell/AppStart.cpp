/*
 * Takes the process from its command line to a loaded main window. Control is meant to run through
 * prepareProcess(), configure(), facts(), load() and fitToDesktop(), with the application object
 * constructed after the first step. The parsed options supply the device facts on a desktop, and
 * load() passes those facts on to the App singleton.
 */
#include "shell/AppStart.h"

#include "shell/App.h"
#include "shell/Typefaces.h"
#include "model/GlobalSettings.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTextStream>
#include <QtWebView/QtWebView>

#include <algorithm>

namespace shell {

void AppStart::prepareProcess() { QtWebView::initialize(); }

std::optional<LaunchOptions> AppStart::configure(const QStringList &arguments, int *exitCode)
{
    QGuiApplication::setApplicationName(QStringLiteral("Tarvelo"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tarvelo"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Tarvelo/assets/icons/about-128.png")));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    LaunchOptions options = LaunchOptions::parse(arguments);
    if (options.helpRequested()) {
        QTextStream(stdout) << LaunchOptions::usage();
        *exitCode = 0;
        return std::nullopt;
    }
    if (!options.error().isEmpty()) {
        QTextStream(stderr) << "tarvelo: " << options.error() << "\n" << LaunchOptions::usage();
        *exitCode = 2;
        return std::nullopt;
    }

    // Missing configuration keys are only reported on stderr; unlike an option error, they do not
    // stop the start.
    const QStringList missing = model::GlobalSettings::load(arguments);
    if (!missing.isEmpty())
        QTextStream(stderr) << model::GlobalSettings::missingKeysLine(missing) << "\n";

    Typefaces::install();
    return options;
}

views::RuntimeFacts AppStart::facts(const LaunchOptions &options)
{
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    Q_UNUSED(options)
    return LaunchOptions::fromScreen(QGuiApplication::primaryScreen());
#else
    return options.facts();
#endif
}

QQuickWindow *AppStart::load(QQmlApplicationEngine &engine, const views::RuntimeFacts &facts)
{
    // Must precede the load, because App::create() reads these facts when the QML first uses the
    // singleton.
    App::setRuntimeFacts(facts);
    engine.load(QUrl(QStringLiteral("qrc:/Tarvelo/Main.qml")));
    return engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
}

void AppStart::fitToDesktop(QQuickWindow *window)
{
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    Q_UNUSED(window)
#else
    if (!window || !window->screen())
        return;
    const QSize room = window->screen()->availableGeometry().size() - QSize(32, 64);
    const QSize size = window->size();
    // The smallest ratio wins, so both sides fit and the proportions stay; the 1.0 prevents
    // enlarging. With 1016 units of usable height and ample width, a 600 x 2032 window gets 0.5
    // and becomes 300 x 1016.
    const double fit = std::min({1.0, double(room.width()) / size.width(), double(room.height()) / size.height()});
    if (fit < 1.0 && fit > 0.0)
        window->resize(QSize(int(size.width() * fit), int(size.height() * fit)));
#endif
}

} // namespace shell
