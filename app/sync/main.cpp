/*
 * Command-line entry point that loads the settings, runs one synchronisation in the event loop and
 * passes on its exit code. Unexpected arguments or a missing session id end it with 2 before any
 * request is made.
 */
#include "sync/HeadlessSync.h"

#include "model/GlobalSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The same names as the app, so that both find the same offline store.
    QCoreApplication::setApplicationName(QStringLiteral("Tarvelo"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvelo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Fetches the country tree from the data service, stores it in the offline store and "
        "audits it into the diagnostic log, as the app does at start-up."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("config"), QStringLiteral("Configuration file (INI)."), QStringLiteral("FILE")});
    // Handles --help and unknown options by itself, ending the process there.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fputs("tarvelo-sync: unexpected arguments; usage: tarvelo-sync [--config FILE]\n", stderr);
        return 2;
    }

    const QStringList missing = model::GlobalSettings::load(QCoreApplication::arguments());
    // Only the session id matters here; the other keys without a default serve the screens.
    if (missing.contains(QStringLiteral("SessionID"))) {
        const QByteArray line = model::GlobalSettings::missingKeysLine({QStringLiteral("SessionID")}).toUtf8() + '\n';
        std::fputs(line.constData(), stderr);
        return 2;
    }

    headless::HeadlessSync run;
    // Stays 1 if the loop ends without finished(), so that a broken-off run does not pass for a
    // success.
    int exitCode = 1;
    QObject::connect(&run, &headless::HeadlessSync::finished, &app, [&](int code) {
        exitCode = code;
        QCoreApplication::exit(code);
    });
    // Deferred until the loop runs: exit() has no effect before exec(), so a run that finished at
    // once would otherwise leave the program waiting.
    QTimer::singleShot(0, &run, [&] { run.start(model::GlobalSettings::UserID(), model::GlobalSettings::SessionID()); });
    app.exec();
    return exitCode;
}
