// The start-up synchronisation driven through the real Main.qml against a fixture server.
#include "MainHarness.h"
#include "UiTestEnvironment.h"
#include "core/HttpFixture.h"

#include "AboutController.h"
#include "AirLogger/Logger.h"
#include "BuildInfo.h"
#include "StartupSync.h"
#include "model/GlobalSettings.h"
#include "model/proxy/CountriesProxy.h"
#include "model/proxy/StoreProxy.h"
#include "remoting/RequestTimeouts.h"
#include "services/tarvelo/Tarvelo.h"
#include "valueObjects/Countries.h"

#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using model::proxy::CountriesProxy;
using services::tarvelo::Tarvelo;

namespace {

const QByteArray OneCountry = R"([{"country":"Spain","index":"1","mapURL":"spain.png","sites":[
    {"site":"Donana","index":"1","country":"1","location":"Huelva","comments":[
        {"author":"Ana","date":"1 May 2026","comment":"Flamingos"}]}]}])";

valueObjects::CountryTree storedTree(const QString &name)
{
    auto c = std::make_shared<valueObjects::Countries>();
    c->setCountry(name);
    return valueObjects::CountriesList::create({c});
}

QString firstStoredCountry()
{
    const auto tree = CountriesProxy::Countries();
    return tree->isEmpty() ? QString() : tree->at(0)->country().toString();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

public:
    explicit TestStartup(UiTestEnvironment &env) : m_env(env) {}

private:
    UiTestEnvironment &m_env;
    HttpFixture m_server;

    void configure()
    {
        const QString path = m_env.path() + QStringLiteral("/tarvelo.conf");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("ApiServer=%1/gateway.php\nDataServiceBaseUrl=%1\nUserID=7\n"
                               "SessionID=0123456789abcdef0123456789abcd\n")
                    .arg(m_server.baseUrl()).toUtf8());
        f.close();
        (void)model::GlobalSettings::load({"tarvelo", "--config", path});
        Tarvelo::setDataServiceBaseUrl(m_server.baseUrl());
    }

    [[nodiscard]] qsizetype requestsTo(const QByteArray &path) const
    {
        qsizetype n = 0;
        for (const auto &r : m_server.requests())
            n += r.path == path ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        configure();
    }

    void init() { views::AboutController::resetBootedForTest(); }

    void outcome_data()
    {
        QTest::addColumn<QString>("stored");   // empty: nothing stored
        QTest::addColumn<int>("status");       // 0: nobody listens; -1: takes the request, never answers
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<int>("storeItemsCalls");
        QTest::addColumn<QByteArray>("tag"); // stored with the tree, and the answer's ETag

        QTest::newRow("answer replaces the stored tree") << "Kenya" << 200 << OneCountry << "About" << "Spain" << 1 << QByteArray();
        QTest::newRow("answer with nothing stored") << "" << 200 << OneCountry << "About" << "Spain" << 1 << QByteArray();
        QTest::newRow("empty tree answered") << "Kenya" << 200 << QByteArray("[]") << "About" << "" << 1 << QByteArray();
        QTest::newRow("server error, nothing stored") << "" << 500 << QByteArray("{}") << "NoData" << "" << 0 << QByteArray();
        QTest::newRow("server error, tree stored") << "Kenya" << 500 << QByteArray("{}") << "About" << "Kenya" << 0 << QByteArray();
        QTest::newRow("refused session, tree stored") << "Kenya" << 403 << QByteArray(R"({"error":"x"})") << "About" << "Kenya" << 0 << QByteArray();
        QTest::newRow("no server, nothing stored") << "" << 0 << QByteArray() << "NoData" << "" << 0 << QByteArray();
        QTest::newRow("no server, tree stored") << "Poland" << 0 << QByteArray() << "About" << "Poland" << 0 << QByteArray();
        // A silent server ends as a failure once the tree's time limit has passed.
        QTest::newRow("silent server, nothing stored") << "" << -1 << QByteArray() << "NoData" << "" << 0 << QByteArray();
        QTest::newRow("silent server, tree stored") << "Poland" << -1 << QByteArray() << "About" << "Poland" << 0 << QByteArray();
        // A null answer is refused by the decoder: the stored copy must not be wiped by it.
        QTest::newRow("null answer, nothing stored") << "" << 200 << QByteArray("null") << "NoData" << "" << 0 << QByteArray();
        QTest::newRow("null answer, tree stored") << "Kenya" << 200 << QByteArray("null") << "About" << "Kenya" << 0 << QByteArray();
        QTest::newRow("malformed answer, tree stored") << "Kenya" << 200 << QByteArray("[{\"country\":") << "About" << "Kenya" << 0 << QByteArray();
        // "Not modified": the stored tree is the answer, and start-up goes on as after a full one.
        QTest::newRow("not modified, tree stored") << "Kenya" << 304 << QByteArray() << "About" << "Kenya" << 1 << QByteArray("\"k1\"");
        QTest::newRow("not modified, nothing stored") << "" << 304 << QByteArray() << "NoData" << "" << 0 << QByteArray("\"k1\"");
    }
    void outcome()
    {
        QFETCH(QString, stored);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, state);
        QFETCH(QString, storedAfter);
        QFETCH(int, storeItemsCalls);
        QFETCH(QByteArray, tag);

        CountriesProxy::setCountries(stored.isEmpty() ? nullptr : storedTree(stored), tag);
        AirLogger::Logger::waitForWrites();
        const qsizetype logBefore = TestHome::read(m_env.auditLog()).count("Message: INIT APP");
        m_server.respond([&](const HttpFixture::Request &r) -> HttpFixture::Response {
            if (r.path == "/gateway.php")
                return {200, QByteArray(), "application/x-amf", true};
            if (status < 0)
                return {200, QByteArray(), "application/json", true, HttpFixture::Ending::Never};
            HttpFixture::Response answer{status, body, "application/json", true};
            if (!tag.isEmpty())
                answer.headers.append({"ETag", tag});
            return answer;
        });
        if (status < 0)
            RequestTimeouts::setLimit(RequestTimeouts::Kind::Tree, std::chrono::milliseconds(400));
        const auto restore = qScopeGuard([] { RequestTimeouts::setLimit(RequestTimeouts::Kind::Tree, {}); });
        Tarvelo::setDataServiceBaseUrl(status == 0 ? QStringLiteral("http://127.0.0.1:1") : m_server.baseUrl());
        const qsizetype gatewayBefore = requestsTo("/gateway.php");

        MainHarness main;
        QVERIFY(main.window());
        // Until the answer: the loading state with the tab bar hidden.
        QCOMPARE(main.aboutState(), QStringLiteral("AboutData"));
        QVERIFY(!main.tabBarVisible());

        QVERIFY(main.waitForStartup());
        QCOMPARE(main.aboutState(), state);
        QCOMPARE(main.tabBarVisible(), state == QLatin1String("About"));
        QCOMPARE(firstStoredCountry(), storedAfter);
        QCOMPARE(main.startup()->property("storeItemsRequests").toInt(), storeItemsCalls);
        // Every answer, full or "not modified", is audited.
        if (storeItemsCalls > 0)
            QTRY_COMPARE(TestHome::read(m_env.auditLog()).count("Message: INIT APP"), logBefore + 1);
        QTRY_COMPARE(requestsTo("/gateway.php") - gatewayBefore, qsizetype(storeItemsCalls));
        QTest::qWait(100);
        QCOMPARE(main.startup()->property("storeItemsRequests").toInt(), storeItemsCalls);
        QCOMPARE(requestsTo("/gateway.php") - gatewayBefore, qsizetype(storeItemsCalls));
    }

    void sendsTheConfiguredIdentifiers()
    {
        m_server.respond(HttpFixture::Response{200, "[]", "application/json", true});
        Tarvelo::setDataServiceBaseUrl(m_server.baseUrl());
        const qsizetype before = m_server.requests().size();
        MainHarness main;
        QVERIFY(main.waitForStartup());
        QCOMPARE(requestsTo("/countries") >= 1, true);
        const auto &r = m_server.requests().at(before);
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path, QByteArray("/countries"));
        const auto form = r.form();
        QCOMPARE(form.size(), 2);
        QCOMPARE(form.at(0), (std::pair<QString, QString>("id", "7")));
        QCOMPARE(form.at(1), (std::pair<QString, QString>("sessionId", "0123456789abcdef0123456789abcd")));
    }

    void gestureInputAfterCreation()
    {
        m_server.respond(HttpFixture::Response{200, "[]", "application/json", true});
        MainHarness main;
        QCOMPARE(qmlEngine(main.window())->singletonInstance<shell::App *>(
                     qmlTypeId("Tarvelo", 1, 0, "App"))->inputMode(), QStringLiteral("gesture"));
        QVERIFY(main.waitForStartup());
    }

    // Coming back to the first tab reads the version afresh and shows the normal state.
    void returningToTheFirstTab()
    {
        m_server.respond(HttpFixture::Response{200, OneCountry, "application/json", true});
        Tarvelo::setDataServiceBaseUrl(m_server.baseUrl());
        MainHarness main;
        QVERIFY(main.waitForStartup());
        QCOMPARE(main.aboutState(), QStringLiteral("About"));
        QCOMPARE(main.about()->property("debugTxt").toString(), QStringLiteral("Version: ") + BuildInfo::Version);
        QObject *controller = main.about()->property("controller").value<QObject *>();
        QSignalSpy versionReads(controller, SIGNAL(debugTxtChanged()));
        main.selectTab(1);
        QCOMPARE(versionReads.count(), 0);
        main.about()->setState(QStringLiteral("NoData"));
        main.selectTab(0);
        QCOMPARE(versionReads.count(), 1);
        QCOMPARE(main.aboutState(), QStringLiteral("About"));
        QVERIFY(main.tabBarVisible());
    }

    // With another tab selected when the outcome arrives, the About screen and the store items
    // are left alone; the answer is still stored.
    void otherTabSelected_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("answer") << 200;
        QTest::newRow("failure") << 500;
    }
    void otherTabSelected()
    {
        QFETCH(int, status);
        CountriesProxy::setCountries(nullptr);
        m_server.respond(HttpFixture::Response{status, OneCountry, "application/json", true});
        Tarvelo::setDataServiceBaseUrl(m_server.baseUrl());
        shell::StartupSync sync;
        sync.setFirstTabSelected(false);
        QSignalSpy states(&sync, &shell::StartupSync::firstTabStateRequested);
        sync.go();
        QTRY_VERIFY(sync.status() != QLatin1String("pending"));
        QCOMPARE(sync.listensForAnswer(), status != 200);
        QCOMPARE(sync.listensForFailure(), status == 200);
        QCOMPARE(states.count(), 0);
        QCOMPARE(sync.storeItemsRequests(), 0);
        QCOMPARE(firstStoredCountry(), status == 200 ? QStringLiteral("Spain") : QString());
    }

    // A failed start-up call detaches only the failure listener, and nothing is retried.
    void oneCallPerRun()
    {
        m_server.respond(HttpFixture::Response{500, "{}", "application/json", true});
        shell::StartupSync sync;
        const qsizetype before = requestsTo("/countries");
        sync.go();
        sync.go();
        QTRY_COMPARE(sync.status(), QStringLiteral("failed"));
        QTest::qWait(100);
        QCOMPARE(requestsTo("/countries") - before, qsizetype(1));
        QVERIFY(sync.listensForAnswer());
        QVERIFY(!sync.listensForFailure());
    }
};

TARVELO_UI_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
