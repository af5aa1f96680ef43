// The app against the real reference server process, then the app started again with the
// server stopped, browsing the tree it stored.
#include "server/ServerProcess.h"
#include "shell/MainHarness.h"
#include "shell/UiTestEnvironment.h"

#include "model/GlobalSettings.h"
#include "model/proxy/CountriesProxy.h"
#include "model/proxy/StoreProxy.h"
#include "services/tarvelo/Tarvelo.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"
#include "views/AboutController.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

using model::proxy::CountriesProxy;

class TestEndToEnd : public QObject
{
    Q_OBJECT

public:
    explicit TestEndToEnd(UiTestEnvironment &env) : m_env(env) {}

private:
    UiTestEnvironment &m_env;
    ServerProcess m_server;
    QString m_config;

    static int count(QQuickItem *screen, const char *list)
    {
        auto *view = screen ? screen->findChild<QObject *>(QString::fromLatin1(list)) : nullptr;
        return view ? view->property("count").toInt() : -1;
    }

    // Countries, the first country's sites and the first site's comments, as the screens show them.
    void browse(MainHarness &main)
    {
        const auto tree = CountriesProxy::Countries();
        QVERIFY(!tree->isEmpty());
        const auto firstCountry = tree->at(0);
        QVERIFY(firstCountry->sites() && !firstCountry->sites()->isEmpty());
        const auto firstSite = firstCountry->sites()->at(0);

        QVERIFY(main.tabBarVisible());
        // The splash picture takes no taps; it goes on its own.
        QTRY_VERIFY_WITH_TIMEOUT(!main.window()->findChild<QQuickItem *>(QStringLiteral("splash"))->isVisible(), 5000);
        main.selectTab(1);
        QTRY_COMPARE(main.top(1)->objectName(), QStringLiteral("Countries"));
        QTRY_COMPARE(count(main.top(1), "countriesList"), int(tree->size()));

        QVERIFY(main.tapRow(main.top(1)->findChild<QQuickItem *>(QStringLiteral("countriesList")), 0));
        QTRY_COMPARE(main.top(1)->objectName(), QStringLiteral("Sites"));
        QVERIFY(main.settle(1));
        QTRY_COMPARE(count(main.top(1), "sitesList"), int(firstCountry->sites()->size()));
        // The Sites screen brings its own back button: the shared one stays unused.
        QCOMPARE(main.backButton()->parentItem(), nullptr);

        QVERIFY(main.tapRow(main.top(1)->findChild<QQuickItem *>(QStringLiteral("sitesList")), 0));
        QTRY_COMPARE(main.top(1)->objectName(), QStringLiteral("LatestInfo"));
        QVERIFY(main.settle(1));
        const int comments = firstSite->comments() ? int(firstSite->comments()->size()) : 0;
        QTRY_COMPARE(count(main.top(1), "commentsList"), comments);

        main.pop(1);
        QVERIFY(main.settle(1));
        QCOMPARE(main.top(1)->objectName(), QStringLiteral("Sites"));
        // Back on the first tab, the About screen shows its normal state.
        main.selectTab(0);
        QCOMPARE(main.aboutState(), QStringLiteral("About"));
    }

private slots:
    void initTestCase()
    {
        const QString session = m_server.addAccount(QStringLiteral("1"));
        QCOMPARE(session.size(), 30);
        QVERIFY(m_server.start(true));
        m_config = QDir(m_env.path()).filePath(QStringLiteral("tarvelo.conf"));
        QFile f(m_config);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("ApiServer=http://127.0.0.1:%1/gateway.php\nDataServiceBaseUrl=http://127.0.0.1:%1\n"
                               "UserID=1\nSessionID=%2\n")
                    .arg(m_server.url(QStringLiteral("/")).port()).arg(session).toUtf8());
        f.close();
        (void)model::GlobalSettings::load({"tarvelo", "--config", m_config});
        services::tarvelo::Tarvelo::setDataServiceBaseUrl(QString());
    }

    void firstRunSynchronisesAndBrowses()
    {
        views::AboutController::resetBootedForTest();
        QVERIFY(CountriesProxy::Countries()->isEmpty());
        MainHarness main;
        QVERIFY(main.waitForStartup());
        QCOMPARE(main.startup()->property("status").toString(), QStringLiteral("answered"));
        QCOMPARE(main.aboutState(), QStringLiteral("About"));
        // The sample's countries come by name.
        QCOMPARE(CountriesProxy::Countries()->at(0)->country().toString(), QStringLiteral("Australia"));
        // The store items follow the tree.
        QTRY_VERIFY_WITH_TIMEOUT(!model::proxy::StoreProxy::StoreItems()->empty(), 10000);
        browse(main);
    }

    void restartWithoutServerBrowsesTheStoredTree()
    {
        QCOMPARE(m_server.stop(), 0);

        // The real app in a new process, the screenshot tour tapping through every screen from
        // its offline copy.
        const QString shots = QDir(m_env.path()).filePath(QStringLiteral("shots"));
        QProcess app;
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(TARVELO_TOUR_BIN), {"--config", m_config, "--tour", shots});
        QVERIFY(app.waitForFinished(120000));
        const QByteArray output = app.readAll();
        QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0, output.constData());
        for (const char *screen : {"About", "Countries", "Sites", "LatestInfo", "AddInfo", "AddInfo-error", "ExtraInfo",
                                   "AddSite", "AddSite-error", "Maps", "Store", "Settings"})
            QVERIFY2(QFile::exists(shots + QStringLiteral("/phone-") + screen + QStringLiteral(".png")), screen);

        // And this process's shell once more, failing its start-up call.
        views::AboutController::resetBootedForTest();
        MainHarness main;
        QVERIFY(main.waitForStartup());
        QCOMPARE(main.startup()->property("status").toString(), QStringLiteral("failed"));
        QCOMPARE(main.aboutState(), QStringLiteral("About"));
        browse(main);
    }
};

TARVELO_UI_TEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
