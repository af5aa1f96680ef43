// The user's position on the screens: Near me on the Countries screen (its controller without
// a window, then the real QML offscreen) and Use my position on the Add site screen, the
// position replayed from recorded NMEA files.
#include "views/AddSiteController.h"
#include "views/LatestInfoController.h"
#include "views/NearMeController.h"
#include "ui/ScreenHarness.h"
#include "ui/UiFixture.h"
#include "core/HttpFixture.h"
#include "core/TestHome.h"
#include "model/FormDraft.h"
#include "model/GlobalSettings.h"
#include "flows/Outbox.h"
#include "model/proxy/CurrentProxy.h"
#include "valueObjects/Comments.h"

#include "amf/Amf.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QGuiApplication>
#include <QtTest>

#include <algorithm>

using namespace uifixture;
using model::proxy::CurrentProxy;
using namespace std::chrono_literals;

namespace {

QString nmea(const char *name) { return QStringLiteral(TARVELO_TEST_DATA "/position/") + QLatin1String(name); }

SitesPtr placed(Text name, double latitude, double longitude, std::vector<CommentsPtr> comments = {})
{
    SitesPtr s = site(std::move(name), "", Text(), std::move(comments));
    s->setLatitude(latitude);
    s->setLongitude(longitude);
    return s;
}

// Spain with two sites that have a position and one that has none, Kenya with one far away.
CountryTree spanishPositions()
{
    return tree({
        country("Spain", "spain.png",
                {placed("Do\u00f1ana", 37.0, -6.44), placed("Ebro Delta", 40.70, 0.75, {comment("Ana", "1 May", "Flamingos")}),
                 site("Monfrag\u00fce", "C\u00e1ceres")}),
        country("Kenya", "kenya.png", {placed("Lake Nakuru", -0.36, 36.09)}),
    });
}

// The app configured for a gateway at `gateway` and positions from `positions`.
void configure(const QString &positions, const QString &gateway = QStringLiteral("http://127.0.0.1:1/gateway.php"))
{
    const QString path = QDir::home().filePath(QStringLiteral("nearme.conf"));
    QVERIFY(TestHome::write(path, QStringLiteral("ApiServer=%1\nUserID=1\nSessionID=0123456789abcdef0123456789abcd\n"
                                                 "PositionSourceFile=\"%2\"\n")
                                      .arg(gateway, positions)
                                      .toUtf8()));
    (void)model::GlobalSettings::load({"test", "--config", path});
}

// What a screen reader says for an item.
QString spoken(QQuickItem *item)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    return iface ? iface->text(QAccessible::Name) : QString();
}

void press(QQuickItem *item)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    QVERIFY(iface && iface->actionInterface());
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// The rows a list shows, top to bottom.
QList<QQuickItem *> rowsOf(QQuickItem *list, const QString &name)
{
    QList<QQuickItem *> rows = ScreenHarness::items(list, name);
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    return rows;
}

QStringList rowNames(const views::NearbySitesModel &model)
{
    QStringList names;
    for (int i = 0; i < model.rowCount(); ++i)
        names << model.data(model.index(i), views::NearbySitesModel::NameRole).toString();
    return names;
}

// The argument object of the one remoting call in an HTTP request body.
amf::Value callArgument(const QByteArray &body)
{
    const auto packet = amf::decodePacket({reinterpret_cast<const std::uint8_t *>(body.constData()), std::size_t(body.size())});
    if (!packet || packet.value().messages.empty())
        return {};
    const amf::Value &params = packet.value().messages.front().body;
    return params.isArray() && !params.dense().empty() ? params.dense().front() : params;
}

} // namespace

class TestNearMe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Under QTestLib, Qt Positioning hides the plugins marked untestable, the nmea one
        // among them; these tests replay real sentences through it.
        qunsetenv("QT_QTESTLIB_RUNNING");
    }
    void init()
    {
        store(spanishPositions());
        CurrentProxy::setCountryIndex(1);
        CurrentProxy::setSiteIndex(0);
        model::FormDraft(model::FormDraft::siteFormEntry()).forget();
    }

    void listsByDistance()
    {
        configure(nmea("fix-after-a-second.nmea"));
        views::NearMeController c;
        QAbstractItemModelTester tester(c.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        c.show();
        QVERIFY(c.shown());
        // A second without a fix: busy, nothing listed, nothing to say yet.
        QVERIFY(c.busy());
        QCOMPARE(c.model()->rowCount(), 0);
        QVERIFY(c.message().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!c.busy(), 20000);
        QCOMPARE(rowNames(*c.model()), (QStringList{"Ebro Delta, 0 m", "Do\u00f1ana, 746 km", "Lake Nakuru, 5,793 km"}));
        QVERIFY(c.message().isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<CountryTree>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("a position source that is not there")
            << nmea("missing.nmea") << spanishPositions() << "Your position is not available.";
        QTest::newRow("no fix within the time limit")
            << nmea("no-fix.nmea") << spanishPositions() << "No position fix yet. Try again outside.";
        QTest::newRow("no stored site has a position")
            << nmea("ebro-delta.nmea") << sample() << "No stored site has a position yet.";
        QTest::newRow("nothing stored") << nmea("ebro-delta.nmea") << CountryTree() << "No stored site has a position yet.";
    }
    void failures()
    {
        QFETCH(QString, file);
        QFETCH(CountryTree, stored);
        QFETCH(QString, message);
        configure(file);
        store(stored);
        views::NearMeController c;
        c.positionRequest().setTimeLimit(300ms);
        c.show();
        QTRY_VERIFY_WITH_TIMEOUT(!c.busy(), 20000);
        QCOMPARE(c.message(), message);
        QCOMPARE(c.model()->rowCount(), 0);
        QVERIFY(c.shown());
    }

    // As a tap in the Sites screen: the current positions become the chosen site's, so the
    // Latest information screen reads that site's comments from the stored tree.
    void choosingSetsTheCurrentSite()
    {
        configure(nmea("ebro-delta.nmea"));
        views::NearMeController c;
        QSignalSpy chosen(&c, &views::NearMeController::siteChosen);
        c.show();
        QTRY_COMPARE_WITH_TIMEOUT(c.model()->rowCount(), 3, 20000);
        c.chooseSite(3);
        c.chooseSite(-1);
        QCOMPARE(chosen.size(), 0);
        c.chooseSite(1);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).value<SitesPtr>()->site().toString(), QStringLiteral("Do\u00f1ana"));
        QCOMPARE(CurrentProxy::CountryIndex(), 0);
        QCOMPARE(CurrentProxy::SiteIndex(), 0);
        c.chooseSite(2);
        QCOMPARE(CurrentProxy::CountryIndex(), 1);
        QCOMPARE(CurrentProxy::SiteIndex(), 0);
    }

    // A refreshed tree while the list shows: measured again from the same place.
    void refreshedTreeMeasuredAgain()
    {
        configure(nmea("ebro-delta.nmea"));
        views::NearMeController c;
        c.show();
        QTRY_COMPARE_WITH_TIMEOUT(c.model()->rowCount(), 3, 20000);
        store(tree({country("Spain", "spain.png", {placed("Albufera", 39.33, -0.35), placed("Ebro Delta", 40.70, 0.75)})}));
        QTRY_COMPARE(rowNames(*c.model()), (QStringList{"Ebro Delta, 0 m", "Albufera, 179 km"}));
        c.chooseSite(1);
        QCOMPARE(CurrentProxy::SiteIndex(), 0);
    }

    // The real Countries screen: Near me lists the sites nearest first, read by a screen reader
    // row by row; a row opens that site's Latest information; Back returns to the countries.
    void nearMeOnTheCountriesScreen()
    {
        configure(nmea("ebro-delta.nmea"));
        ScreenHarness harness(phoneFacts());
        QVERIFY(QTest::qWaitForWindowExposed(harness.window()));
        QQuickItem *screen = harness.open(QStringLiteral("Countries"));
        QQuickItem *countries = ScreenHarness::item(screen, QStringLiteral("countriesList"));
        QTRY_COMPARE(countries->property("count").toInt(), 2);
        QQuickItem *button = ScreenHarness::item(screen, QStringLiteral("nearMeButton"));
        QVERIFY(button && button->isVisible());
        QCOMPARE(spoken(button), QStringLiteral("Sites near me"));

        harness.click(button);
        QQuickItem *list = ScreenHarness::item(screen, QStringLiteral("nearMeList"));
        QTRY_COMPARE_WITH_TIMEOUT(rowsOf(list, QStringLiteral("nearMeRow")).size(), 3, 20000);
        QVERIFY(!countries->isVisible());
        QCOMPARE(ScreenHarness::item(screen, QStringLiteral("titleText"))->property("text").toString(), QStringLiteral("Near me"));
        const QList<QQuickItem *> rows = rowsOf(list, QStringLiteral("nearMeRow"));
        QCOMPARE(spoken(rows.at(0)), QStringLiteral("Ebro Delta, 0 m"));
        QCOMPARE(spoken(rows.at(1)), QStringLiteral("Do\u00f1ana, 746 km"));
        QCOMPARE(ScreenHarness::item(rows.at(1), QStringLiteral("nearMeDistance"))->property("text").toString(),
                 QStringLiteral("746 km"));

        press(rows.at(0));
        QTRY_COMPARE(harness.depth(), 2);
        QQuickItem *info = harness.current();
        QCOMPARE(info->objectName(), QStringLiteral("LatestInfo"));
        auto *infoController = info->property("controller").value<views::LatestInfoController *>();
        QCOMPARE(infoController->siteName(), QStringLiteral("Ebro Delta"));
        QTRY_COMPARE(infoController->model()->rowCount(), 1);
        QCOMPARE(infoController->model()->data(infoController->model()->index(0), views::CommentsListModel::CommentRole).toString(),
                 QStringLiteral("Flamingos"));

        // Back from the site: Near me as it was left; its Back: the countries again.
        harness.back();
        QVERIFY(list->isVisible());
        QQuickItem *back = ScreenHarness::item(screen, QStringLiteral("nearMeBackButton"));
        QVERIFY(back->isVisible());
        press(back);
        QTRY_VERIFY(countries->isVisible());
        QVERIFY(!list->isVisible());
        QVERIFY(button->isVisible());
        QCOMPARE(ScreenHarness::item(screen, QStringLiteral("titleText"))->property("text").toString(), QStringLiteral("Countries"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warnings().join('\n')));
    }

    // The real Add site screen: Use my position shows the position, which can be cleared,
    // stays in the draft when the form is left, and travels with the site to the gateway.
    void useMyPositionOnAddSite()
    {
        HttpFixture gateway;
        gateway.respond([](const HttpFixture::Request &) {
            const std::vector<std::uint8_t> out = amf::encodePacket(amf::makeResult("/1", amf::Value::null()));
            return HttpFixture::Response{200, QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size())),
                                         "application/x-amf"};
        });
        configure(nmea("ebro-delta.nmea"), gateway.baseUrl() + QStringLiteral("/gateway.php"));
        CurrentProxy::setCountryIndex(0);
        const QVariant spain = QVariant::fromValue(model::proxy::CountriesProxy::Countries()->at(0));
        ScreenHarness harness(phoneFacts());
        QVERIFY(QTest::qWaitForWindowExposed(harness.window()));
        QQuickItem *form = harness.open(QStringLiteral("AddSite"), spain);
        QQuickItem *use = ScreenHarness::item(form, QStringLiteral("usePositionButton"));
        QVERIFY(use && use->isVisible());
        QCOMPARE(spoken(use), QStringLiteral("Use my position"));

        press(use);
        QQuickItem *shown = ScreenHarness::item(form, QStringLiteral("positionText"));
        QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible(), 20000);
        QCOMPARE(shown->property("text").toString(), QStringLiteral("40.7000, 0.7500"));
        QCOMPARE(spoken(shown), QStringLiteral("Position 40.7000, 0.7500"));
        QVERIFY(!use->isVisible());
        QQuickItem *clear = ScreenHarness::item(form, QStringLiteral("clearPositionButton"));
        QCOMPARE(spoken(clear), QStringLiteral("Clear position"));
        press(clear);
        QVERIFY(!shown->isVisible());
        QVERIFY(use->isVisible());
        press(use);
        QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible(), 20000);

        // Left and opened again: the draft still holds it.
        harness.back();
        form = harness.open(QStringLiteral("AddSite"), spain);
        auto *controller = form->property("controller").value<views::AddSiteController *>();
        QCOMPARE(controller->positionText(), QStringLiteral("40.7000, 0.7500"));
        QVERIFY(controller->hasDraft());

        QVERIFY(controller->SubmitSite("Ebro Delta south", "today", "flamingos", "", "Deltebre", "Ana"));
        QTRY_COMPARE_WITH_TIMEOUT(gateway.requests().size(), 1, 20000);
        const amf::Value argument = callArgument(gateway.requests().at(0).body);
        QVERIFY(argument.isObject());
        QCOMPARE(argument.find("site")->asString(), std::string("Ebro Delta south"));
        QVERIFY(argument.find("latitude") && argument.find("latitude")->isDouble());
        QCOMPARE(argument.find("latitude")->asDouble(), 40.70);
        QCOMPARE(argument.find("longitude")->asDouble(), 0.75);
        QTRY_VERIFY(!controller->busy());
        for (const flows::OutboxEntry &e : flows::Outbox::instance().entries())
            flows::Outbox::instance().remove(e.clientId);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warnings().join('\n')));
    }

    // Discard empties the form, the position with it.
    void discardForgetsThePosition()
    {
        configure(nmea("ebro-delta.nmea"));
        views::AddSiteController c;
        c.UsePosition();
        QTRY_VERIFY_WITH_TIMEOUT(!c.positionText().isEmpty(), 20000);
        QVERIFY(c.hasDraft());
        c.DiscardDraft();
        QVERIFY(c.positionText().isEmpty());
        QVERIFY(!c.sitePosition());
        views::AddSiteController reopened;
        reopened.restoreDraftPosition();
        QVERIFY(!reopened.sitePosition());
    }

    void useMyPositionFails()
    {
        configure(nmea("missing.nmea"));
        views::AddSiteController c;
        c.UsePosition();
        QTRY_VERIFY_WITH_TIMEOUT(!c.locating(), 20000);
        QCOMPARE(c.positionMessage(), QStringLiteral("Your position is not available."));
        QVERIFY(!c.sitePosition());
        QVERIFY(!c.hasDraft());
    }
};

int main(int argc, char **argv)
{
    TestHome home;
    QGuiApplication app(argc, argv);
    TestNearMe test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nearme.moc"
