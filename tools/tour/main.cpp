// tarvelo-tour: the app as the product builds it, driven from outside.
//   tarvelo-tour --tour DIR [app options]   walks every screen offscreen in each display
//                                           profile and writes DIR/<profile>-<screen>.png
//   tarvelo-tour --measure [app options]    starts the app as tarvelo does and prints the
//                                           start-up figures ("measure NAME VALUE") the
//                                           benchmarks read, then quits
#include "StartupProbe.h"
#include "Tour.h"

#include "shell/AppStart.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {

const char Usage[] = "Usage: tarvelo-tour --tour DIR [app options]\n"
                     "       tarvelo-tour --measure [app options]\n";

struct ToolOptions {
    std::optional<QString> tourDirectory;
    bool measure = false;
    bool help = false;
    QStringList appArguments; // the program and the options meant for the app
    QString error;
};

ToolOptions parse(const QStringList &arguments)
{
    ToolOptions o;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (i > 0 && a == QLatin1String("--measure")) {
            o.measure = true;
        } else if (i > 0 && (a == QLatin1String("--tour") || a.startsWith(QLatin1String("--tour=")))) {
            const QString dir = a == QLatin1String("--tour") ? (i + 1 < arguments.size() ? arguments[++i] : QString())
                                                            : a.mid(7);
            if (dir.isEmpty())
                o.error = QStringLiteral("--tour needs a folder");
            o.tourDirectory = dir;
        } else {
            o.appArguments << a;
        }
    }
    o.help = o.appArguments.contains(QLatin1String("--help")) || o.appArguments.contains(QLatin1String("-h"));
    if (o.error.isEmpty() && !o.help && o.measure == o.tourDirectory.has_value())
        o.error = QStringLiteral("give either --tour DIR or --measure");
    return o;
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const ToolOptions early = parse(arguments);
    if (!early.error.isEmpty()) {
        std::fprintf(stderr, "tarvelo-tour: %s\n%s", qPrintable(early.error), Usage);
        return 2;
    }
    // The tour's pictures come from the offscreen platform; the probe uses it without a display.
    if (early.tourDirectory || !hasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen");

    shell::AppStart::prepareProcess();
    QGuiApplication app(argc, argv);
    // Parsed again without the options Qt took for itself (-platform ...), as tarvelo does.
    const ToolOptions tool = parse(QGuiApplication::arguments());
    int exitCode = 0;
    if (tool.help)
        QTextStream(stdout) << Usage << "The app's options:\n";
    const auto options = shell::AppStart::configure(tool.appArguments, &exitCode);
    if (!options)
        return exitCode;

    if (tool.tourDirectory)
        return tour::Tour(*tool.tourDirectory).run();

    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    QQuickWindow *window = shell::AppStart::load(engine, shell::AppStart::facts(*options));
    if (!window)
        return 1;
    new tour::StartupProbe(window, window);
    shell::AppStart::fitToDesktop(window);
    return QGuiApplication::exec();
}
