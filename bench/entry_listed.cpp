// The app's own road from an accepted new site to that site in the tree it holds: the create
// through the app's gateway client, then the app's refresh (the changes since the tree held,
// applied to the stored pieces). Run against a data folder that holds a synchronised tree.
//
// Usage: entry-listed --config FILE [--rounds N]   (TARVELO_DATA_DIR names the data folder)
// Prints "measure entry-listed-ms MS" and "measure create-call-ms MS" for each round.

#include "flows/TreeRefresh.h"
#include "model/GatewayArguments.h"
#include "model/GlobalSettings.h"
#include "model/RemotingAnswer.h"
#include "model/proxy/CountriesProxy.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

#include "remoting/RemotingConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

// Runs the event loop until `done` holds or the time is up.
template <class Done>
bool waitFor(Done done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return done();
}

bool refresh()
{
    flows::TreeRefresh refresh;
    bool answered = false, failed = false;
    QObject::connect(&refresh, &flows::TreeRefresh::answered, [&] { answered = true; });
    QObject::connect(&refresh, &flows::TreeRefresh::failed, [&] { failed = true; });
    refresh.start();
    return waitFor([&] { return answered || failed; }, 120000) && answered;
}

bool listed(const QString &name)
{
    const valueObjects::CountryTree tree = model::proxy::CountriesProxy::Countries();
    if (tree->isEmpty() || !tree->at(0)->sites())
        return false;
    for (const valueObjects::SitesPtr &site : *tree->at(0)->sites())
        if (site && site->site().toString() == name)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 3;
    QString config;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--config") == 0)
            config = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, QByteArray(argv[++i]).toInt());
    }
    model::GlobalSettings::load({"entry-listed", "--config", config});
    bool opened = false;
    model::proxy::CountriesProxy::openInBackground(&app, [&] { opened = true; });
    if (!waitFor([&] { return opened; }, 60000) || !refresh()) {
        std::fputs("entry-listed: the tree could not be synchronised\n", stderr);
        return 1;
    }
    for (int r = 0; r < rounds; ++r) {
        const QString name = QStringLiteral("Entry listed %1 %2").arg(QCoreApplication::applicationPid()).arg(r);
        const model::SiteInputs inputs{name, QStringLiteral("today"), QStringLiteral("a first sighting"),
                                       QStringLiteral("desc"), QStringLiteral("loc"), QStringLiteral("Bench")};
        auto *connection = new RemotingConnection();
        bool accepted = false, ended = false;
        QElapsedTimer call;
        call.start();
        connection->connectTo(QUrl(model::GlobalSettings::Server()));
        connection->call(QString::fromLatin1(model::GatewayArguments::CreateSiteCall), model::GatewayArguments::createSite(inputs, 0),
                         [&](const amf::Value &answer) { accepted = model::RemotingAnswer::isAccepted(answer); ended = true; },
                         [&](const amf::Value &) { ended = true; });
        if (!waitFor([&] { return ended; }, 30000) || !accepted) {
            std::fputs("entry-listed: the create was not accepted\n", stderr);
            return 1;
        }
        const double callMs = double(call.nsecsElapsed()) / 1e6;
        QElapsedTimer t;
        t.start();
        if (!refresh() || !listed(name)) {
            std::fputs("entry-listed: the new site is not in the refreshed tree\n", stderr);
            return 1;
        }
        std::printf("measure entry-listed-ms %.2f\nmeasure create-call-ms %.2f\n", double(t.nsecsElapsed()) / 1e6, callMs);
        std::fflush(stdout);
    }
    return 0;
}
