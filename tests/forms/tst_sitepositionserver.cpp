// A new site with the user's position, through the reference server: the site the server
// then lists in /countries, and the app's stored tree after the refresh, carry that position.
#include "forms/FormsFixture.h"

#include "views/AddSiteController.h"
#include "model/proxy/CurrentProxy.h"

#include <QCoreApplication>

using namespace formsfixture;
using model::proxy::CountriesProxy;
using model::proxy::CurrentProxy;

namespace {
// The stored tree's site of this name, or none.
SitesPtr storedSiteNamed(const QString &name)
{
    // Takes the first match in tree order, so a name held by two countries gives the earlier
    // country's site. A country without a site list is skipped before the list is dereferenced.
    for (const CountriesPtr &country : *CountriesProxy::Countries())
        if (country->sites())
            for (const SitesPtr &site : *country->sites())
                if (site->site().toString() == name)
                    return site;
    // An empty pointer means no match; the caller checks it before reading the position.
    return {};
}
} // namespace

class TestSitePositionServer : public QObject
{
    Q_OBJECT

    TestHome &m_home;
    ServerProcess m_server;
    // Session of account "1". It goes into the app's settings and into the direct request at the
    // end, so both read the same account's data.
    QString m_session;

public:
    explicit TestSitePositionServer(TestHome &home) : m_home(home) {}

private slots:
    void initTestCase()
    {
        // Under QTestLib, Qt Positioning hides the plugins marked untestable, the nmea one
        // among them; the position here is replayed through it.
        qunsetenv("QT_QTESTLIB_RUNNING");
        m_session = m_server.addAccount(QStringLiteral("1"));
        QVERIFY(startWithSandbox(m_server));
    }

    void positionReachesTheServer()
    {
        configure(m_home.path(), m_server, m_session);
        // The position source is appended, so the settings already in the file stay; the load that
        // follows reads the combined file.
        const QString config = QDir(m_home.path()).filePath(QStringLiteral("forms.conf"));
        QFile f(config);
        QVERIFY(f.open(QIODevice::Append));
        // The path is joined from adjacent string literals, so TARVELO_TEST_DATA has to expand to
        // a quoted literal.
        f.write(QByteArrayLiteral("PositionSourceFile=\"" TARVELO_TEST_DATA "/position/ebro-delta.nmea\"\n"));
        f.close();
        (void)model::GlobalSettings::load({"test", "--config", config});
        QVERIFY(synchronise());
        // One site with a latitude is enough to show that the server sends positions. Without one,
        // the test is skipped rather than failed.
        bool serverHasPositions = false;
        for (const CountriesPtr &country : *CountriesProxy::Countries())
            if (country->sites())
                for (const SitesPtr &site : *country->sites())
                    serverHasPositions = serverHasPositions || site->latitude().has_value();
        if (!serverHasPositions)
            QSKIP("this reference server lists no site positions yet");
        setSharing(false, false, std::nullopt);

        // The current index and the record given to the form below both name the first country;
        // change them together.
        CurrentProxy::setCountryIndex(0);
        views::AddSiteController form;
        form.setRecord(QVariant::fromValue(CountriesProxy::Countries()->at(0)));
        form.setupLayout();
        form.screenActivated();
        // Attached before the form is used, so the later count of 1 covers the form's whole run.
        QSignalSpy closed(&form, &views::FormController::popRequested);
        form.UsePosition();
        // The fix arrives asynchronously. The text has four decimals: 40.70 shows as 40.7000 and
        // 0.75 as 0.7500.
        QTRY_COMPARE_WITH_TIMEOUT(form.positionText(), QStringLiteral("40.7000, 0.7500"), 20000);
        const QString name = QStringLiteral("Ebro Delta, north lagoon");
        QVERIFY(form.SubmitSite(name, "today", "Flamingos", "Lagoon", "Deltebre", "Tester"));
        // Both switches off: the form closes once the refreshed tree is stored.
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 20000);

        const SitesPtr stored = storedSiteNamed(name);
        QVERIFY(stored);
        // An empty optional never equals a number, so a stored site without a position fails here
        // too.
        QCOMPARE(stored->latitude(), std::optional<double>(40.70));
        QCOMPARE(stored->longitude(), std::optional<double>(0.75));

        const auto reply = m_server.get(m_server.countriesUrl(QStringLiteral("1"), m_session));
        // Guards against an empty pass: if the name were missing from the answer, the loop would
        // compare nothing.
        bool listed = false;
        for (const QJsonValue &country : QJsonDocument::fromJson(reply.body).array()) {
            for (const QJsonValue &site : country.toObject().value(QStringLiteral("sites")).toArray()) {
                const QJsonObject s = site.toObject();
                if (s.value(QStringLiteral("site")).toString() != name)
                    continue;
                listed = true;
                QCOMPARE(s.value(QStringLiteral("latitude")).toDouble(), 40.70);
                QCOMPARE(s.value(QStringLiteral("longitude")).toDouble(), 0.75);
            }
        }
        QVERIFY(listed);
    }
};

int main(int argc, char **argv)
{
    // Declared first, so it outlives the application and the test object that holds a reference to
    // it.
    TestHome home;
    QCoreApplication app(argc, argv);
    TestSitePositionServer test(home);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sitepositionserver.moc"
