// The rules of the Countries, Sites, Latest information, Site details and Maps screens,
// against the real offline store in a temporary home.
#include "core/TestHome.h"
#include "model/proxy/CurrentProxy.h"
#include "ui/UiFixture.h"
#include "views/CountriesController.h"
#include "views/ExtraInfoController.h"
#include "views/LatestInfoController.h"
#include "views/MapsController.h"
#include "views/SitesController.h"

#include <QtTest>

using namespace uifixture;
using model::proxy::CurrentProxy;

// Drives the screen controllers directly, with no view loaded: a test prepares the input, calls
// screenActivated() and then reads the controller's properties, models and signals. Input arrives
// by two routes, the stored tree together with the CurrentProxy indexes, and the record passed to
// setRecord(); several tests give the two different contents to pin down which one a screen reads.
// The country and site lists fill from a timer, so those tests wait for fillPending() to clear,
// while comments are there at once. The map tests also play the image loader's part by calling
// pictureLoaded() or pictureFailed() themselves.
class TestBrowsingControllers : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot before each test function and before each data row. The store and
    // the indexes outlive a single test, so without the reset one test's leftovers would decide
    // the next one's result.
    void init();

    void countriesFillAfterTimer();
    void countriesEmptyStore();
    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // per row, so the two names must change together.
    void countriesChoose_data();
    void countriesChoose();
    void countriesNewTimerEachActivation();

    void sitesFollowStoredTree_data();
    void sitesFollowStoredTree();
    void sitesChoose();

    void latestInfoComments_data();
    void latestInfoComments();
    void latestInfoButton_data();
    void latestInfoButton();
    void latestInfoButtonFollowsRecordNotTree();

    void extraInfoTexts();

    void mapsNotice_data();
    void mapsNotice();
    void mapsLoadAttachesGestures();
    void mapsDeactivationDetaches();
    void mapsFailedLoad();
};

void TestBrowsingControllers::init()
{
    store(sample());
    CurrentProxy::setCountryIndex(0);
    CurrentProxy::setSiteIndex(0);
}

void TestBrowsingControllers::countriesFillAfterTimer()
{
    views::CountriesController c;
    // Nothing may return to the event loop between here and the first QTRY_ macro, or the timer
    // could fire and the checks on the empty list would fail.
    c.screenActivated();
    // Empty from activation until the timer fires, as a newly made screen.
    QCOMPARE(c.model()->count(), 0);
    QVERIFY(c.fillPending());
    const QTimer *timer = c.fillTimer().pendingTimer();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 50);
    QVERIFY(timer->isSingleShot());
    QVERIFY(timer->isActive());

    QTRY_VERIFY(!c.fillPending());
    QCOMPARE(c.model()->list(), model::proxy::CountriesProxy::Countries());
    QCOMPARE(c.model()->count(), 2);

    // A later activation empties the list again and shows the tree stored then.
    c.screenActivated();
    QCOMPARE(c.model()->count(), 0);
    // The new tree is stored after the activation but before the timer fires, so seeing one row
    // instead of two shows that the store is read when the timer fires, not when the screen is
    // activated.
    const CountryTree refreshed = tree({country("Poland", "poland.png", {})});
    store(refreshed);
    QTRY_COMPARE(c.model()->count(), 1);
    QCOMPARE(c.model()->list(), refreshed);
}

void TestBrowsingControllers::countriesEmptyStore()
{
    // No tree at all, as opposed to a tree with no countries. The fill must still finish, and row
    // 0 is then out of range, so choosing it emits nothing.
    store(nullptr);
    views::CountriesController c;
    QSignalSpy chosen(&c, &views::CountriesController::countryChosen);
    c.screenActivated();
    QTRY_VERIFY(!c.fillPending());
    QCOMPARE(c.model()->count(), 0);
    c.chooseCountry(0);
    QCOMPARE(chosen.count(), 0);
}

void TestBrowsingControllers::countriesChoose_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("countryIndex"); // expected afterwards, starting from 1
    QTest::addColumn<bool>("opens");

    QTest::newRow("first row") << 0 << 0 << true;
    // Row 1 leaves the index at 1 just as the refused rows do, so here it is the opens column that
    // tells acceptance from refusal.
    QTest::newRow("second row") << 1 << 1 << true;
    QTest::newRow("no row chosen") << -1 << 1 << false;
    QTest::newRow("past the end") << 2 << 1 << false;
}

void TestBrowsingControllers::countriesChoose()
{
    QFETCH(int, row);
    // Starting from 1 rather than the 0 set by init() makes choosing row 0 a visible change, and
    // shows that a refused row leaves the index alone instead of resetting it to 0.
    CurrentProxy::setCountryIndex(1);
    views::CountriesController c;
    QSignalSpy chosen(&c, &views::CountriesController::countryChosen);
    c.screenActivated();
    QTRY_VERIFY(!c.fillPending());
    c.chooseCountry(row);
    QTEST(CurrentProxy::CountryIndex(), "countryIndex");
    QFETCH(bool, opens);
    QCOMPARE(chosen.count(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(qvariant_cast<CountriesPtr>(chosen.at(0).at(0)), model::proxy::CountriesProxy::Countries()->at(row));
}

void TestBrowsingControllers::countriesNewTimerEachActivation()
{
    views::CountriesController c;
    c.screenActivated();
    // QPointer turns null when the timer is destroyed. A raw pointer could not show the deletion,
    // and might even compare equal to a new timer placed at the same address.
    QPointer<const QTimer> first = c.fillTimer().pendingTimer();
    c.screenActivated();
    QVERIFY(c.fillTimer().pendingTimer() != first.data());
    QTRY_VERIFY(!c.fillPending());
    // Two activations still give 2 rows, not 4.
    QCOMPARE(c.model()->count(), 2);
    QTRY_VERIFY(first.isNull()); // the dropped timer is thrown away, not left running
}

void TestBrowsingControllers::sitesFollowStoredTree_data()
{
    QTest::addColumn<int>("countryIndex");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("first country") << 0 << QStringList{QString::fromUtf8("Do\u00f1ana"), QString::fromUtf8("Monfrag\u00fce")};
    QTest::newRow("second country") << 1 << QStringList{QStringLiteral("Lake Nakuru")};
    // The sample tree has two countries, so index 5 is past the end and must give an empty list.
    QTest::newRow("no country at that position") << 5 << QStringList{};
}

void TestBrowsingControllers::sitesFollowStoredTree()
{
    QFETCH(int, countryIndex);
    CurrentProxy::setCountryIndex(countryIndex);
    views::SitesController c;
    // The record handed over is not what the list shows: the stored tree at the index is.
    c.setRecord(QVariant::fromValue(country("Elsewhere", Text(), {site("Nowhere", "x")})));
    c.screenActivated();
    QCOMPARE(c.model()->count(), 0);
    QVERIFY(c.fillTimer().pendingTimer());
    QCOMPARE(c.fillTimer().pendingTimer()->interval(), 50);
    QTRY_VERIFY(!c.fillPending());
    QStringList shown;
    for (int i = 0; i < c.model()->count(); ++i)
        shown << c.model()->data(c.model()->index(i), views::SitesListModel::SiteRole).toString();
    QTEST(shown, "shown");
    // The name does come from the record, although the rows come from the stored tree.
    QCOMPARE(c.countryName(), QStringLiteral("Elsewhere"));
}

void TestBrowsingControllers::sitesChoose()
{
    // Spain has no sites here, so rows can only appear if the list follows country index 1.
    store(tree({country("Spain", "spain.png", {}), country("Kenya", Text(), {site("A", "a"), site("B", "b")})}));
    CurrentProxy::setCountryIndex(1);
    views::SitesController c;
    QSignalSpy chosen(&c, &views::SitesController::siteChosen);
    c.screenActivated();
    QTRY_VERIFY(!c.fillPending());
    c.chooseSite(1);
    QCOMPARE(CurrentProxy::SiteIndex(), 1);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(qvariant_cast<SitesPtr>(chosen.at(0).at(0))->site().toString(), QStringLiteral("B"));
    // Two sites make 0 and 1 the valid rows; -1 and 2 lie just outside, and must change neither
    // the index nor the signal count.
    c.chooseSite(-1);
    c.chooseSite(2);
    QCOMPARE(CurrentProxy::SiteIndex(), 1);
    QCOMPARE(chosen.count(), 1);

    // A country whose sites list is absent shows an empty list.
    store(tree({country("Spain", "spain.png", {}), std::make_shared<Countries>()}));
    // The country index is still 1, which now points at the default-made record, so the same
    // controller must drop the rows A and B it showed before.
    c.screenActivated();
    QTRY_VERIFY(!c.fillPending());
    QCOMPARE(c.model()->count(), 0);
}

void TestBrowsingControllers::latestInfoComments_data()
{
    QTest::addColumn<int>("countryIndex");
    QTest::addColumn<int>("siteIndex");
    QTest::addColumn<int>("comments");
    QTest::addColumn<QString>("countryName");

    QTest::newRow("site with two comments") << 0 << 0 << 2 << "Spain";
    QTest::newRow("site without comments") << 0 << 1 << 0 << "Spain";
    // A bad site index loses only the comments; the country name still resolves. A bad country
    // index, in the next row, loses both.
    QTest::newRow("no site at that position") << 0 << 7 << 0 << "Spain";
    QTest::newRow("no country at that position") << 9 << 0 << 0 << "";
}

void TestBrowsingControllers::latestInfoComments()
{
    QFETCH(int, countryIndex);
    QFETCH(int, siteIndex);
    CurrentProxy::setCountryIndex(countryIndex);
    CurrentProxy::setSiteIndex(siteIndex);
    // No record is set, so the name and the comments can only come from the stored tree at the two
    // indexes.
    views::LatestInfoController c;
    c.screenActivated(); // no delay on this screen
    QTEST(c.model()->count(), "comments");
    QTEST(c.countryName(), "countryName");
}

void TestBrowsingControllers::latestInfoButton_data()
{
    QTest::addColumn<SitesPtr>("record");
    QTest::addColumn<bool>("shown");

    QTest::newRow("location given") << site("A", "Huelva") << true;
    // An empty text and an absent one are different values: "" shows the button, Text() hides it.
    QTest::newRow("empty location still counts") << site("A", "") << true;
    QTest::newRow("absent location") << site("A", Text()) << false;
    QTest::newRow("no record") << SitesPtr() << false;
}

void TestBrowsingControllers::latestInfoButton()
{
    QFETCH(SitesPtr, record);
    views::LatestInfoController c;
    c.setRecord(QVariant::fromValue(record));
    // Setting the record is not enough to show the button; its visibility is worked out on
    // activation.
    QVERIFY(!c.extraInfoVisible()); // hidden from creation
    c.screenActivated();
    QTEST(c.extraInfoVisible(), "shown");
}

// After a refresh the stored site and the record the screen was opened with can differ: the
// button follows the record, the comments follow the stored tree.
void TestBrowsingControllers::latestInfoButtonFollowsRecordNotTree()
{
    // The opened record has no location and no comments, while the stored site has both. A hidden
    // button next to one comment is therefore possible only if each is read from its own source.
    const SitesPtr opened = site("Do\u00f1ana", Text());
    store(tree({country("Spain", "spain.png", {site("Do\u00f1ana", "Huelva", Text(), {comment("Ana", "1 May", "New")})})}));
    views::LatestInfoController c;
    c.setRecord(QVariant::fromValue(opened));
    c.screenActivated();
    QVERIFY(!c.extraInfoVisible());
    QCOMPARE(c.model()->count(), 1);
}

void TestBrowsingControllers::extraInfoTexts()
{
    // This screen needs no activation: the texts are readable as soon as the record is set. Before
    // that, and for an absent description, the result is an empty string.
    views::ExtraInfoController c;
    QCOMPARE(c.location(), QString());
    c.setRecord(QVariant::fromValue(site("Do\u00f1ana", "Huelva", Text())));
    QCOMPARE(c.siteName(), QString::fromUtf8("Do\u00f1ana"));
    QCOMPARE(c.location(), QStringLiteral("Huelva"));
    QCOMPARE(c.description(), QString());
}

void TestBrowsingControllers::mapsNotice_data()
{
    QTest::addColumn<CountriesPtr>("record");
    QTest::addColumn<bool>("notice");

    QTest::newRow("map named") << country("Spain", "spain.png", {}) << false;
    QTest::newRow("absent mapURL") << country("Spain", Text(), {}) << true;
    // Unlike a site's location, an empty map name counts the same as an absent one.
    QTest::newRow("empty mapURL") << country("Spain", "", {}) << true;
    QTest::newRow("mapURL leaving the maps folder") << country("Spain", "../../config.png", {}) << true;
    QTest::newRow("absolute mapURL") << country("Spain", "/usr/share/pixmaps/x.png", {}) << true;
    QTest::newRow("map not installed") << country("Atlantis", "atlantis.png", {}) << true;
    QTest::newRow("no record") << CountriesPtr() << true;
}

void TestBrowsingControllers::mapsNotice()
{
    QFETCH(CountriesPtr, record);
    QFETCH(bool, notice);
    views::MapsController c;
    c.setRecord(QVariant::fromValue(record));
    c.screenActivated();
    QCOMPARE(c.noticeVisible(), notice);
    // Even a usable map stays hidden at this point, because activation only starts the load. The
    // notice and the loading state exclude each other, and the URL is empty exactly when the
    // notice shows.
    QVERIFY(!c.imageVisible());
    QCOMPARE(c.loading(), !notice);
    QCOMPARE(c.mapURL().isEmpty(), notice);
    QVERIFY(!c.gesturesAttached());
    if (notice)
        QVERIFY(!c.noticeText().isEmpty());
    else
        QCOMPARE(c.mapURL(), QUrl(QStringLiteral("qrc:/Tarvelo/assets/maps/spain.png")));
}

void TestBrowsingControllers::mapsLoadAttachesGestures()
{
    views::MapsController c;
    QSignalSpy gestureMode(&c, &views::MapsController::gestureInputRequested);
    c.setRecord(QVariant::fromValue(country("Spain", "spain.png", {})));
    c.setScreenWidth(320);
    c.setScreenHeight(400);
    c.screenActivated();
    // Gestures are ignored until the picture has loaded, so the scale stays at 1.
    c.zoom(2, 2); // nothing attached yet
    QCOMPARE(c.imageScaleX(), 1.0);

    c.pictureLoaded();
    QVERIFY(c.imageVisible());
    QVERIFY(!c.noticeVisible());
    QVERIFY(c.gesturesAttached());
    QCOMPARE(gestureMode.count(), 1);
    QCOMPARE(c.imageWidth(), 320.0);
    QCOMPARE(c.imageHeight(), 400.0);

    c.zoom(2, 2);
    c.pan(10, -5);
    QCOMPARE(c.imageScaleX(), 2.0);
    // The image is 320 by 400. Doubling it about its centre moves the corner by half the added
    // size, to -160 and -200; the pan then adds 10 and -5, giving -150 and -205.
    QCOMPARE(c.imageX(), -150.0);
    QCOMPARE(c.imageY(), -205.0);
}

void TestBrowsingControllers::mapsDeactivationDetaches()
{
    views::MapsController c;
    c.setRecord(QVariant::fromValue(country("Spain", "spain.png", {})));
    c.setScreenWidth(320);
    c.setScreenHeight(400);
    c.screenActivated();
    c.pictureLoaded();
    c.zoom(2, 2);

    c.screenDeactivated();
    QVERIFY(!c.gesturesAttached());
    // With the gestures detached both calls are ignored: the scale stays at 2 and x stays at the
    // -160 left by the first zoom, without the pan's 100.
    c.zoom(2, 2);
    c.pan(100, 100);
    QCOMPARE(c.imageScaleX(), 2.0);
    QCOMPARE(c.imageX(), -160.0);

    // Coming back: the picture is already there, so the gestures return at once, zoom kept.
    c.screenActivated();
    // No second pictureLoaded() call is made, so the controller has to remember that the load
    // succeeded.
    QVERIFY(c.gesturesAttached());
    QVERIFY(c.imageVisible());
    QCOMPARE(c.imageScaleX(), 2.0);

    // A load that finishes after the user left attaches nothing.
    views::MapsController late;
    late.setRecord(QVariant::fromValue(country("Kenya", "kenya.png", {})));
    late.screenActivated();
    late.screenDeactivated();
    late.pictureLoaded();
    QVERIFY(!late.gesturesAttached());
}

void TestBrowsingControllers::mapsFailedLoad()
{
    views::MapsController c;
    // Installed but undecodable: the loader reports the failure.
    c.setRecord(QVariant::fromValue(country("Spain", "spain.png", {})));
    c.screenActivated();
    // Loading is true because the file passed the checks made on activation; only the later
    // failure report switches the screen to the notice.
    QVERIFY(c.loading());
    c.pictureFailed();
    QVERIFY(c.noticeVisible());
    QVERIFY(!c.imageVisible());
    QVERIFY(!c.loading());
    QVERIFY(!c.gesturesAttached());
}

int main(int argc, char **argv)
{
    // Made first and so destroyed last, the temporary home outlasts the application object and the
    // tests that use the store.
    TestHome home;
    // The fill timers need an application object with an event loop, but no window is opened, so
    // the core class is enough.
    QCoreApplication app(argc, argv);
    TestBrowsingControllers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browsingcontrollers.moc"
