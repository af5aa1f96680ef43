// The tarvelo executable: reads the configuration and the device emulation options, then opens
// the app's window.
#include "shell/AppStart.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

namespace {

// Looks for a display only on desktop Linux. A set QT_QPA_PLATFORM also counts, since a platform
// such as offscreen needs no display server.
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
    // Has to come before QGuiApplication, which aborts the process when its platform plugin cannot
    // reach a display.
    if (noDisplay()) {
        std::fputs("tarvelo: no display found; try: ./run --tour DIR (writes every screen as PNG)\n", stderr);
        return 2;
    }

    shell::AppStart::prepareProcess();
    QGuiApplication app(argc, argv);
    int exitCode = 0;
    const auto options = shell::AppStart::configure(QGuiApplication::arguments(), &exitCode);
    if (!options)
        return exitCode;

    QQmlApplicationEngine engine;
    // Queued because the failure can be reported during load(), before exec() has started the
    // event loop that exit() is meant to end.
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    QQuickWindow *window = shell::AppStart::load(engine, shell::AppStart::facts(*options));
    if (!window)
        return 1;
    shell::AppStart::fitToDesktop(window);
    return QGuiApplication::exec();
}
