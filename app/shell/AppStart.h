#pragma once

#include "views/DisplayProfile.h"
#include "shell/LaunchOptions.h"

#include <QStringList>

#include <optional>

class QQmlApplicationEngine;
class QQuickWindow;

namespace shell {

// How the app starts, shared by every executable that runs it: the process and application
// object prepared, the launch options and configuration read from the command line, the
// typefaces installed, and Main.qml loaded into an engine for a device's facts.
class AppStart
{
public:
    AppStart() = delete;

    // Before the QGuiApplication exists: the login dialog's web view needs its back-end first.
    static void prepareProcess();
    // The application object's names, icon and style, then the options and the configuration
    // from `arguments` and the typefaces. No value, and the exit code in `exitCode`, when the
    // process ends here (help shown, a mistake in the options).
    [[nodiscard]] static std::optional<LaunchOptions> configure(const QStringList &arguments, int *exitCode);
    // The device the app lays itself out for: the options' emulated one on a desktop, the real
    // screen on a phone or tablet.
    [[nodiscard]] static views::RuntimeFacts facts(const LaunchOptions &options);
    // Loads Main.qml for `facts`; its window, or null when it did not load.
    [[nodiscard]] static QQuickWindow *load(QQmlApplicationEngine &engine, const views::RuntimeFacts &facts);
    // On a desktop, an emulated device taller than the desktop: the window shrinks and the app
    // is scaled to fit it, keeping its layout.
    static void fitToDesktop(QQuickWindow *window);
};

} // namespace shell
