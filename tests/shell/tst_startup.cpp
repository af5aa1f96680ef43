// The start-up synchronisation driven through the real Main.qml against a fixture server.
#include "BuildInfo.h"
#include "core/HttpFixture.h"
#include "ui/ScreenHarness.h"

#include "AirLogger/Logger.h"
#include "model/GlobalSettings.h"
#include "model/proxy/CountriesProxy.h"
#include "model/proxy/StoreProxy.h"
#include "services/tarvelo/Tarvelo.h"
#include "shell/MainHarness.h"
#include "shell/StartupSync.h"
#include "shell/UiTestEnvironment.h"
#include "valueObjects/Countries.h"
#include "views/AboutController.h"

#include "localstore/LocalSharedStore.h"
#include "remoting/RequestTimeouts.h"

#include <QAccessible>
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
        // Until the answer: the loading state with the tab bar hidden, unless a tree is stored,
        // which is shown without waiting for the answer.
        if (stored.isEmpty()) {
            QCOMPARE(main.aboutState(), QStringLiteral("AboutData"));
            QVERIFY(!main.tabBarVisible());
        }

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

    // With a stored tree the lists are usable at once, while the request is still on its way to
    // a server that never answers; nothing waits for the request's time limit.
    void storedTreeShownWhileTheServerIsSilent()
    {
        CountriesProxy::setCountries(storedTree(QStringLiteral("Poland")), "\"p1\"");
        platform::LocalSharedStore::closeAll(); // as at a start: the tree comes off the device
        m_server.respond(HttpFixture::Response{200, QByteArray(), "application/json", true, HttpFixture::Ending::Never});
        Tarvelo::setDataServiceBaseUrl(m_server.baseUrl());
        MainHarness main;
        QTRY_COMPARE_WITH_TIMEOUT(main.aboutState(), QStringLiteral("About"), 5000);
        QVERIFY(main.tabBarVisible());
        QCOMPARE(main.startup()->property("status").toString(), QStringLiteral("pending"));
        main.selectTab(1);
        QTRY_VERIFY_WITH_TIMEOUT(main.top(1) && ScreenHarness::item(main.top(1), QStringLiteral("countriesList")), 5000);
        QQuickItem *list = ScreenHarness::item(main.top(1), QStringLiteral("countriesList"));
        QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), 1, 5000);
        QCOMPARE(main.startup()->property("status").toString(), QStringLiteral("pending"));
    }

    // Nothing stored and no server: the offline notice offers "Try again", to the screen reader
    // too; pressed once the server is back, it brings the tree, and the list that the next
    // refresh brings is shown without any tap.
    void nothingStoredOffersTryAgain()
    {
        CountriesProxy::setCountries(nullptr);
        shell::StartupSync::setRetryPauses(std::chrono::hours(1), std::chrono::hours(1));
        const auto restore = qScopeGuard([] { shell::StartupSync::setRetryPauses(std::chrono::seconds(5), std::chrono::seconds(60)); });
        m_server.respond(HttpFixture::Response{500, "{}", "application/json", true});
        Tarvelo::setDataServiceBaseUrl(m_server.baseUrl());
        MainHarness main;
        QTRY_COMPARE_WITH_TIMEOUT(main.aboutState(), QStringLiteral("NoData"), 10000);
        QQuickItem *tryAgain = ScreenHarness::item(main.about(), QStringLiteral("tryAgainButton"));
        QVERIFY(tryAgain && tryAgain->isVisible());
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(tryAgain);
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Try again"));
        QVERIFY(button->actionInterface() && button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

        m_server.respond([](const HttpFixture::Request &r) -> HttpFixture::Response {
            if (r.path == "/gateway.php")
                return {200, QByteArray(), "application/x-amf", true};
            return {200, OneCountry, "application/json", true};
        });
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(main.aboutState(), QStringLiteral("AboutData"));
        QTRY_COMPARE_WITH_TIMEOUT(main.aboutState(), QStringLiteral("About"), 10000);
        QVERIFY(!tryAgain->isVisible());
        QCOMPARE(main.startup()->property("storeItemsRequests").toInt(), 1);
        QCOMPARE(firstStoredCountry(), QStringLiteral("Spain"));
    }

    // Nothing stored and the server out of reach or failing: the About screen shows the offline
    // notice in full, as a screen reader reads it, inside the window, with the tab bar hidden.
    void offlineNoticeWordForWord_data()
    {
        QTest::addColumn<int>("status"); // 0: nobody listens
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("nobody listens") << 0 << QByteArray();
        QTest::newRow("server error") << 500 << QByteArray("{}");
        QTest::newRow("malformed answer") << 200 << QByteArray("[{\"country\":");
    }
    void offlineNoticeWordForWord()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        CountriesProxy::setCountries(nullptr);
        shell::StartupSync::setRetryPauses(std::chrono::hours(1), std::chrono::hours(1));
        const auto restore = qScopeGuard([] { shell::StartupSync::setRetryPauses(std::chrono::seconds(5), std::chrono::seconds(60)); });
        m_server.respond(HttpFixture::Response{status, body, "application/json", true});
        Tarvelo::setDataServiceBaseUrl(status == 0 ? QStringLiteral("http://127.0.0.1:%1").arg(HttpFixture::closedPort())
                                                   : m_server.baseUrl());
        MainHarness main;
        QVERIFY(main.window());
        QTRY_COMPARE_WITH_TIMEOUT(main.aboutState(), QStringLiteral("NoData"), 10000);
        QVERIFY(!main.tabBarVisible());
        QQuickItem *label = ScreenHarness::item(main.about(), QStringLiteral("infoLabel"));
        QVERIFY(label && label->isVisible());
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(label);
        QVERIFY(read);
        QCOMPARE(read->text(QAccessible::Name),
                 QStringLiteral("You are currently offline. The first time you use this app you need to "
                                "synchronise with the server. After synchronising you will be able to use "
                                "the app offline. Please try using the app again when you have an internet "
                                "connection."));
        const QRectF shown = label->mapRectToScene(label->boundingRect());
        QVERIFY(QRectF(QPointF(0, 0), main.window()->size()).contains(shown));
    }

    // Nothing stored: the request goes out again by itself, after a pause that grows.
    void nothingStoredRetriesByItself()
    {
        CountriesProxy::setCountries(nullptr);
        shell::StartupSync::setRetryPauses(std::chrono::milliseconds(50), std::chrono::milliseconds(100));
        const auto restore = qScopeGuard([] { shell::StartupSync::setRetryPauses(std::chrono::seconds(5), std::chrono::seconds(60)); });
        int asked = 0;
        m_server.respond([&](const HttpFixture::Request &r) -> HttpFixture::Response {
            if (r.path == "/gateway.php")
                return {200, QByteArray(), "application/x-amf", true};
            return ++asked < 3 ? HttpFixture::Response{503, "{}", "application/json", true}
                               : HttpFixture::Response{200, OneCountry, "application/json", true};
        });
        Tarvelo::setDataServiceBaseUrl(m_server.baseUrl());
        MainHarness main;
        QTRY_COMPARE_WITH_TIMEOUT(main.aboutState(), QStringLiteral("NoData"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(main.aboutState(), QStringLiteral("About"), 10000);
        QCOMPARE(asked, 3);
        QCOMPARE(firstStoredCountry(), QStringLiteral("Spain"));
        QCOMPARE(main.startup()->property("retryOffered").toBool(), false);
    }

    // A failed start-up call detaches only the failure listener; with a tree stored nothing is
    // asked again.
    void oneCallPerRun()
    {
        CountriesProxy::setCountries(storedTree(QStringLiteral("Kenya")));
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
