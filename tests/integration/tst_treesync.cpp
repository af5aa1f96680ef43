// Random sequences of new sites and comments against the real server, on SQLite and on two
// server processes sharing one PostgreSQL: after each refresh the tree the app holds, built
// from the changes answers it applied, is exactly the tree a full request gives, with its tag.
#include "core/TestHome.h"
#include "server/PostgresInstance.h"
#include "server/ServerProcess.h"

#include "flows/TreeRefresh.h"
#include "model/GatewayArguments.h"
#include "model/GlobalSettings.h"
#include "model/proxy/CountriesProxy.h"
#include "services/tarvelo/JsonFilter.h"
#include "services/tarvelo/Tarvelo.h"
#include "valueObjects/Countries.h"
#include "valueObjects/RecordJson.h"
#include "valueObjects/Sites.h"

#include "localstore/LocalSharedStore.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

using model::GlobalSettings;
using model::TreeIntakeResult;
using flows::TreeRefresh;
using model::proxy::CountriesProxy;
using valueObjects::CountryTree;

namespace {

// Trees are compared as text from this one writer. A full answer is decoded and written again, so
// the server's own spacing or key order cannot cause a difference.
QByteArray treeJson(const CountryTree &tree) { return QByteArray::fromStdString(valueObjects::RecordJson::writeTree(tree)); }

// Gives null when the JSON cannot be decoded, which the caller must check before using the tree.
// The view does not copy the bytes, so json has to live through the call.
CountryTree decodedTree(const QByteArray &json)
{
    auto tree = services::tarvelo::JsonFilter::decodeCountries(std::string_view(json.constData(), std::size_t(json.size())));
    return tree.ok() ? tree.value : nullptr;
}

} // namespace

// Each step writes a few random sites or comments straight to a server, lets the app refresh, and
// compares the held tree and its tag with a full answer. The writes bypass the app, so its tree
// can only learn of them through the refresh.
class TestTreeSync : public QObject
{
    Q_OBJECT

    TestHome &m_home;
    // Started only by the PostgreSQL row. As a member it outlives the servers, which are local to
    // the test function.
    PostgresInstance m_postgres;
    // Numbers the configuration file, data directory and database, so that one row does not find
    // another's.
    int m_run = 0;

public:
    explicit TestTreeSync(TestHome &home) : m_home(home) {}

private:
    // Points the app at one server with the account's session. The data service address is set
    // separately from the gateway's, and the step loop later changes only that one to pick which
    // process is asked.
    void configure(ServerProcess &server, const QString &session)
    {
        const QString path = m_home.path() + QStringLiteral("/tarvelo%1.conf").arg(m_run);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("ApiServer=%1\nDataServiceBaseUrl=%2\nUserID=1\nSessionID=%3\n")
                    .arg(server.url("/gateway.php").toString(), server.url("").toString(), session)
                    .toUtf8());
        // Closed before loading, so that the buffered text is in the file when it is read.
        f.close();
        GlobalSettings::load({"t", "--config", path});
        services::tarvelo::Tarvelo::setDataServiceBaseUrl(server.url("").toString());
    }

    // One refresh as the app makes it; what kind of answer it applied.
    std::optional<TreeIntakeResult::Kind> refresh()
    {
        TreeRefresh refresh;
        // The spies are in place before start(), so an outcome signalled early is not missed.
        QSignalSpy answered(&refresh, &TreeRefresh::answered);
        QSignalSpy failed(&refresh, &TreeRefresh::failed);
        refresh.start();
        // A failure and 20 seconds of silence both end as no value, which the callers' checks turn
        // into a test failure.
        if (!QTest::qWaitFor([&] { return !answered.isEmpty() || !failed.isEmpty(); }, 20000) || answered.isEmpty()) {
            qWarning() << "refresh failed:" << refresh.fault().message;
            return std::nullopt;
        }
        return refresh.answerKind();
    }

private slots:
    void randomCreatesKeepTheHeldTreeWhole_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<quint32>("seed");
        // Fixed seeds repeat the same random draws on each run, so a failing sequence can be
        // replayed.
        QTest::newRow("SQLite") << false << 1515u;
        QTest::newRow("PostgreSQL, two server processes") << true << 2626u;
    }
    void randomCreatesKeepTheHeldTreeWhole()
    {
        QFETCH(bool, postgres);
        QFETCH(quint32, seed);
        ++m_run;
        qputenv("TARVELO_DATA_DIR", (m_home.path() + QStringLiteral("/data%1").arg(m_run)).toUtf8());
        // Closes the store left open by the previous row, so that the next use opens the new data
        // directory.
        platform::LocalSharedStore::closeAll();

        std::vector<std::unique_ptr<ServerProcess>> servers;
        if (postgres) {
            QVERIFY2(m_postgres.start(), qPrintable(m_postgres.error()));
            const QString db = QStringLiteral("seq%1").arg(m_run);
            QVERIFY2(m_postgres.createDatabase(db), qPrintable(m_postgres.error()));
            // Both processes get the same database address, so what one writes the other must
            // serve.
            servers.push_back(std::make_unique<ServerProcess>(m_postgres.uri(db)));
            servers.push_back(std::make_unique<ServerProcess>(m_postgres.uri(db)));
        } else {
            servers.push_back(std::make_unique<ServerProcess>());
        }
        const QString session = servers.front()->addAccount(QStringLiteral("1"));
        QVERIFY(!session.isEmpty());
        for (auto &server : servers)
            QVERIFY(server->start());
        configure(*servers.front(), session);
        // Nothing is held yet, so the first answer has to be a whole tree. It is not counted in
        // changesApplied.
        QCOMPARE(refresh(), std::optional(TreeIntakeResult::Kind::Whole));

        QRandomGenerator random(seed);
        int changesApplied = 0;
        for (int step = 0; step < 40; ++step) {
            ServerProcess &writer = *servers[random.bounded(int(servers.size()))];
            const int creates = 1 + random.bounded(3);
            for (int c = 0; c < creates; ++c) {
                // The tree from the last refresh, so sites made earlier in this step are not in it
                // yet and are not picked for comments.
                const CountryTree held = CountriesProxy::Countries();
                // Names that sort before, between and after the sample sites, with accents and
                // case that the order sets aside.
                static const QStringList prefixes{QStringLiteral("Aardvark Pan"), QStringLiteral("Étang de Vic"),
                                                  QStringLiteral("étang de vic"), QStringLiteral("Kakadu East"),
                                                  QStringLiteral("LAKE BOGORIA"), QStringLiteral("Łąka"),
                                                  QStringLiteral("Zwin"), QStringLiteral("zz top")};
                // Steps through the prefixes: step 3 with c = 1 gives 10 % 8 = 2, "étang de vic".
                // The step and c numbers keep labels distinct, and the quotes and "ñ" test
                // escaping on the way.
                const QString label = prefixes[(step * 3 + c) % prefixes.size()]
                                      + QStringLiteral(" step %1.%2 ñ \"q\"").arg(step).arg(c);
                ServerProcess::Call call;
                // About one create in three is a site and the rest are comments. With an empty
                // tree there is nothing to comment on, so it is a site then too.
                if (random.bounded(3) == 0 || held->isEmpty()) {
                    // Country positions count from 1: five held countries give 1 to 5. An empty
                    // tree counts as one, because bounded() needs a range above zero.
                    const int country = 1 + random.bounded(int(std::max<std::size_t>(held->size(), 1)));
                    call = writer.call(model::GatewayArguments::CreateSiteCall,
                                       model::GatewayArguments::createSite({label, "today", random.bounded(2) ? "seen" : "",
                                                                            "desc", "loc", "Tester"},
                                                                           country));
                } else {
                    const auto &country = held->at(random.bounded(int(held->size())));
                    // A country without sites cannot take a comment, so this create is skipped and
                    // the step may write fewer than it drew.
                    if (!country->sites() || country->sites()->isEmpty())
                        continue;
                    const auto &site = country->sites()->at(random.bounded(int(country->sites()->size())));
                    call = writer.call(model::GatewayArguments::CreateCommentCall,
                                       model::GatewayArguments::createComment({"today", label, "Jo"}, site->index()));
                }
                QCOMPARE(call.status, 200);
            }
            // The app asks any of the processes; a full request to another must agree.
            ServerProcess &reader = *servers[random.bounded(int(servers.size()))];
            // Drawn independently of the writer and reader, so on PostgreSQL the full tree may
            // come from a different process than the refresh.
            ServerProcess &checker = *servers[random.bounded(int(servers.size()))];
            services::tarvelo::Tarvelo::setDataServiceBaseUrl(reader.url("").toString());
            const std::optional<TreeIntakeResult::Kind> kind = refresh();
            QVERIFY(kind);
            changesApplied += *kind == TreeIntakeResult::Kind::Changes ? 1 : 0;
            const ServerProcess::Reply full = checker.get(checker.countriesUrl(QStringLiteral("1"), session));
            QCOMPARE(full.status, 200);
            const CountryTree expected = decodedTree(full.body);
            QVERIFY(expected);
            QCOMPARE(treeJson(CountriesProxy::Countries()), treeJson(expected));
            // The app's tag is compared with that of a gzip answer, so the full tree is asked for
            // once more with that encoding.
            const ServerProcess::Reply tagged =
                checker.get(checker.countriesUrl(QStringLiteral("1"), session), {{"Accept-Encoding", "gzip"}});
            QCOMPARE(CountriesProxy::EntityTag(), tagged.etag);

            // Now and then a restart: the tree comes off the device and the next refresh goes on from it.
            if (random.bounded(8) == 0) {
                // Closing the store stands in for the restart. The tree read next must equal the
                // one just checked.
                platform::LocalSharedStore::closeAll();
                QCOMPARE(treeJson(CountriesProxy::Countries()), treeJson(expected));
            }
        }
        // The sequence was carried by changes answers, not by whole trees.
        QVERIFY2(changesApplied > 20, qPrintable(QString::number(changesApplied)));
        // Lets go of both servers while the PostgreSQL they use is still running.
        if (postgres)
            servers.clear();
    }
};

// The test keeps a reference to home, so home has to be made first and destroyed last.
int main(int argc, char **argv)
{
    TestHome home;
    QCoreApplication app(argc, argv);
    TestTreeSync test(home);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_treesync.moc"
