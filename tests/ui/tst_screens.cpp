// The browsing screens driven as QML offscreen: the 50 ms fill, choosing rows, the list item
// layout rules, the add-site skins, the site-details button rule, map zoom and pan, the notice.
#include "core/TestHome.h"
#include "model/proxy/CurrentProxy.h"
#include "ui/ScreenHarness.h"
#include "ui/UiFixture.h"
#include "views/CountriesController.h"
#include "views/LatestInfoController.h"
#include "views/MapsController.h"
#include "views/SitesController.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QPointingDevice>
#include <QtTest>

using namespace uifixture;
using model::proxy::CountriesProxy;
using model::proxy::CurrentProxy;

// Drives the QML screens through a ScreenHarness window and checks what a user would see, what the
// controllers report and which positions CurrentProxy holds. A test usually stores a country tree,
// opens a screen by name with an optional record, waits for its list or picture, then clicks,
// zooms or covers it and compares the outcome. The stored tree and the country and site indexes
// are global state that outlives a screen, so init() resets them and a test that needs other data
// stores it before opening the screen that reads it. Harness depth counts the screens on the
// stack, which is how navigation is verified.
class TestScreens : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void countriesFillAndChoose();
    void countriesNothingStored();
    // Qt Test pairs a slot ending in _data with the slot of the same name and runs the latter once
    // for each row, with init() and cleanup() around each run. Renaming one of a pair without the
    // other breaks the link.
    void countriesRowScale_data();
    void countriesRowScale();
    void countriesLongNameMovesSeparator();

    void sitesFillChooseAndReturn();
    void sitesItemLayout();
    void sitesNoCountryAtIndex();
    void sitesButtons();
    void addSiteSkin_data();
    void addSiteSkin();

    void latestInfoButtonRule_data();
    void latestInfoButtonRule();
    void latestInfoRows();
    void siteDetails();

    void mapsNotice_data();
    void mapsNotice();
    void mapsZoomAndPan();
    void mapsPinch();
    void mapsGesturesDetachWhenCovered();
    void mapsPinsStayOnTheirSpots_data();
    void mapsPinsStayOnTheirSpots();
    void mapsPinOpensLatestInfo_data();
    void mapsPinOpensLatestInfo();

private:
    // Fetches the controller a QML screen exposes as its "controller" property. The result is null
    // for a null screen and also when the property holds an object of another class, so a QVERIFY
    // on it checks the type of the screen too.
    template <class C>
    static C *controllerOf(QQuickItem *screen)
    {
        return screen ? screen->property("controller").value<C *>() : nullptr;
    }
    // Lives for one run: init() creates it and cleanup() destroys it. Tests that need another
    // window size or dpi assign a new harness over it; the new one is built before the old one is
    // destroyed, and cleanup() reads the warnings of whichever is in place at the end.
    std::unique_ptr<ScreenHarness> m_harness;
};

// Puts back the sample tree and both indexes before the window exists, because the store and
// CurrentProxy keep what the previous test left in them. Tests rely on these starting values:
// country 0 and site 0 of sample().
void TestScreens::init()
{
    store(sample());
    CurrentProxy::setCountryIndex(0);
    CurrentProxy::setSiteIndex(0);
    m_harness = std::make_unique<ScreenHarness>(phoneFacts());
    QVERIFY(m_harness->window());
    QVERIFY(QTest::qWaitForWindowExposed(m_harness->window()));
}

// Fails a test that passed its own checks if the harness collected any warnings, for example from
// a broken QML binding.
void TestScreens::cleanup()
{
    // The list is copied out first because the harness is destroyed before the check. A failing
    // QVERIFY2 returns at once, so a reset placed after it would be skipped.
    const QStringList warnings = m_harness ? m_harness->warnings() : QStringList();
    m_harness.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

// Follows one visit: empty list, delayed fill, a tap that records the index and opens Sites, then
// the return, which starts the fill again.
void TestScreens::countriesFillAndChoose()
{
    QQuickItem *screen = m_harness->open(QStringLiteral("Countries"));
    auto *controller = controllerOf<views::CountriesController>(screen);
    QVERIFY(controller);
    QQuickItem *list = ScreenHarness::item(screen, QStringLiteral("countriesList"));
    QVERIFY(list);
    // Empty until the 50 ms timer fires.
    QCOMPARE(list->property("count").toInt(), 0);
    // Shows that the zero count comes from a fill still to come and not from a fill that found
    // nothing.
    QVERIFY(controller->fillPending());
    QTRY_COMPARE(list->property("count").toInt(), 2);

    // The count comes from the model while the row items are created by the view, so the rows get
    // a wait of their own before they are indexed.
    QTRY_COMPARE(ScreenHarness::items(list, QStringLiteral("CountriesItem")).size(), 2);
    const QList<QQuickItem *> rows = ScreenHarness::items(list, QStringLiteral("CountriesItem"));
    QCOMPARE(rows.at(0)->property("title").toString(), QStringLiteral("Spain"));
    QCOMPARE(rows.at(1)->property("title").toString(), QStringLiteral("Kenya"));
    QCOMPARE(rows.at(0)->property("infoTxt").value<QQuickItem *>()->property("text").toString(), QStringLiteral("Spain"));

    // Moves the index away from 0 first. init() left it at 0, so without this the check after
    // tapping row 0 would pass even if the tap stored nothing.
    CurrentProxy::setCountryIndex(1);
    m_harness->click(rows.at(0));
    QCOMPARE(CurrentProxy::CountryIndex(), 0);
    QTRY_COMPARE(m_harness->depth(), 2);
    QQuickItem *sites = m_harness->current();
    QCOMPARE(sites->objectName(), QStringLiteral("Sites"));
    // Compares the record itself, not just its name: Sites must have been handed the very entry
    // held in the stored tree.
    QCOMPARE(controllerOf<views::SitesController>(sites)->country(), CountriesProxy::Countries()->at(0));

    // Back on the Countries screen: refilled 50 ms later, nothing chosen.
    m_harness->back();
    QCOMPARE(list->property("count").toInt(), 0);
    QTRY_COMPARE(list->property("count").toInt(), 2);
    // An index of -1 means no current row, so the earlier choice does not linger after the refill.
    QCOMPARE(list->property("currentIndex").toInt(), -1);
}

// With no tree at all the screen must still finish its fill, show the note and ignore a tap on the
// empty list.
void TestScreens::countriesNothingStored()
{
    store(nullptr);
    QQuickItem *screen = m_harness->open(QStringLiteral("Countries"));
    auto *controller = controllerOf<views::CountriesController>(screen);
    // The count is 0 before the fill as well as after it, so the test waits for the fill to end;
    // otherwise it would compare too early and prove nothing.
    QTRY_VERIFY(!controller->fillPending());
    QQuickItem *list = ScreenHarness::item(screen, QStringLiteral("countriesList"));
    QCOMPARE(list->property("count").toInt(), 0);
    QVERIFY(ScreenHarness::item(screen, QStringLiteral("emptyNote"))->isVisible());
    m_harness->click(list);
    QCOMPARE(m_harness->depth(), 1);
}

// The scale depends on the size as well as the dpi: three rows share 160 dpi, yet 768 x 1024
// expects 1.0 while 600 x 1024 and 320 x 480 expect 0.5.
void TestScreens::countriesRowScale_data()
{
    QTest::addColumn<double>("appDpi");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("scale");

    QTest::newRow("320 dpi") << 320.0 << QSize(640, 960) << 1.0;
    QTest::newRow("240 dpi") << 240.0 << QSize(480, 800) << 0.75;
    QTest::newRow("tablet") << 160.0 << QSize(768, 1024) << 1.0;
    QTest::newRow("playbook is drawn like a phone") << 160.0 << QSize(600, 1024) << 0.5;
    QTest::newRow("phone") << 160.0 << QSize(320, 480) << 0.5;
}

void TestScreens::countriesRowScale()
{
    QFETCH(double, appDpi);
    QFETCH(QSize, size);
    QFETCH(double, scale);
    // Swaps the window from init() for one with this row's facts. The sample tree is untouched by
    // that, so two rows are still expected.
    m_harness = std::make_unique<ScreenHarness>(profileFacts(appDpi, size));
    QQuickItem *screen = m_harness->open(QStringLiteral("Countries"));
    QQuickItem *list = ScreenHarness::item(screen, QStringLiteral("countriesList"));
    QTRY_COMPARE(ScreenHarness::items(list, QStringLiteral("CountriesItem")).size(), 2);
    QQuickItem *row = ScreenHarness::items(list, QStringLiteral("CountriesItem")).first();
    QCOMPARE(row->scale(), scale);
    // The scaled row spans the list.
    QCOMPARE(row->width() * row->scale(), list->width());
}

// Checks that a wrapped name pushes the separator down instead of running over it, with a short
// name beside it for comparison.
void TestScreens::countriesLongNameMovesSeparator()
{
    store(tree({country("The Democratic Republic of Sao Tome and Principe and the Islands of the Gulf", "", {}),
                country("Peru", "", {})}));
    QQuickItem *screen = m_harness->open(QStringLiteral("Countries"));
    QQuickItem *list = ScreenHarness::item(screen, QStringLiteral("countriesList"));
    QTRY_COMPARE(ScreenHarness::items(list, QStringLiteral("CountriesItem")).size(), 2);
    const QList<QQuickItem *> rows = ScreenHarness::items(list, QStringLiteral("CountriesItem"));
    for (QQuickItem *row : rows) {
        auto *label = row->property("infoTxt").value<QQuickItem *>();
        QQuickItem *separator = ScreenHarness::item(row, QStringLiteral("separator"));
        // Both the row's lineHeight and the separator sit 10 below the label's bottom edge. A
        // label at y 10 with height 40 would give 60 for both.
        QCOMPARE(row->property("lineHeight").toDouble(), label->y() + label->height() + 10);
        QCOMPARE(separator->y(), label->y() + label->height() + 10);
    }
    auto *longLabel = rows.at(0)->property("infoTxt").value<QQuickItem *>();
    auto *shortLabel = rows.at(1)->property("infoTxt").value<QQuickItem *>();
    // Guards the test itself: if the long name fitted on one line, the loop above would pass
    // without having met a wrapped label.
    QVERIFY(longLabel->property("lineCount").toInt() > 1);
    QVERIFY(longLabel->height() > shortLabel->height());
}

// Covers both tap targets of a row and the refill on return. The first tap goes to row 1 and the
// later one to row 0, so each index check needs a real change to pass.
void TestScreens::sitesFillChooseAndReturn()
{
    const CountryTree t = CountriesProxy::Countries();
    QQuickItem *screen = m_harness->open(QStringLiteral("Sites"), QVariant::fromValue(t->at(0)));
    QQuickItem *list = ScreenHarness::item(screen, QStringLiteral("sitesList"));
    QCOMPARE(list->property("count").toInt(), 0);
    QTRY_COMPARE(ScreenHarness::items(list, QStringLiteral("SitesItem")).size(), 2);

    // A tap on the latest-information picture chooses the row, like a tap on the name.
    QQuickItem *second = ScreenHarness::items(list, QStringLiteral("SitesItem")).at(1);
    m_harness->click(second->property("latestInfoBtnRaster").value<QQuickItem *>());
    QCOMPARE(CurrentProxy::SiteIndex(), 1);
    QTRY_COMPARE(m_harness->depth(), 2);
    QQuickItem *latest = m_harness->current();
    QCOMPARE(latest->objectName(), QStringLiteral("LatestInfo"));
    QCOMPARE(controllerOf<views::LatestInfoController>(latest)->site(), t->at(0)->sites()->at(1));

    // A site added meanwhile shows after the return, 50 ms later, from the tree stored then.
    store(tree({country("Spain", "spain.png", {site("A", "a"), site("B", "b"), site("C", "c")})}));
    // The screen was opened with a Spain record of two sites. Three rows after the return can only
    // come from the newly stored tree, so the refill does not reuse the record passed to open().
    m_harness->back();
    QCOMPARE(list->property("count").toInt(), 0);
    QTRY_COMPARE(list->property("count").toInt(), 3);

    QQuickItem *first = nullptr;
    // The assignment sits inside the macro so that the lookup is repeated until a row exists. The
    // row is taken after the refill because the earlier items belonged to the cleared list.
    QTRY_VERIFY((first = ScreenHarness::item(list, QStringLiteral("SitesItem"))));
    m_harness->click(first->property("infoTxt").value<QQuickItem *>());
    QCOMPARE(CurrentProxy::SiteIndex(), 0);
    QTRY_COMPARE(m_harness->depth(), 2);
}

// Uses a one-line and a wrapping name, so that the rules anchored to the row's height and the
// label's bottom are checked on rows of different content.
void TestScreens::sitesItemLayout()
{
    store(tree({country("Spain", "spain.png",
                        {site("Short", "a"),
                         site("A site whose name is long enough to need a second and even a third line", "b")})}));
    QQuickItem *screen = m_harness->open(QStringLiteral("Sites"), QVariant::fromValue(CountriesProxy::Countries()->at(0)));
    QQuickItem *list = ScreenHarness::item(screen, QStringLiteral("sitesList"));
    QTRY_COMPARE(ScreenHarness::items(list, QStringLiteral("SitesItem")).size(), 2);
    for (QQuickItem *row : ScreenHarness::items(list, QStringLiteral("SitesItem"))) {
        auto *picture = row->property("latestInfoBtnRaster").value<QQuickItem *>();
        auto *label = row->property("infoTxt").value<QQuickItem *>();
        QQuickItem *separator = ScreenHarness::item(row, QStringLiteral("separator"));
        // This is the one check here that uses the scale. The others compare positions in the
        // row's own unscaled coordinates, where a row 640 wide puts the picture's right edge and
        // the separator's width at 620.
        QCOMPARE(row->width() * row->scale(), list->width()); // spans the list
        QCOMPARE(picture->x() + picture->width(), row->width() - 20);
        QCOMPARE(picture->y() + picture->height() / 2, row->height() / 2);
        // The label stops 10 short of the picture, so a long name wraps before it reaches the
        // button.
        QCOMPARE(label->x() + label->width(), picture->x() - 10);
        QCOMPARE(separator->y(), label->y() + label->height() + 10);
        QCOMPARE(separator->width(), row->width() - 20);
    }
}

// Passes a valid Spain record but sets a country index that the two-country sample does not hold.
// The list must stay empty, which shows that the rows are looked up by index and not taken from
// the record.
void TestScreens::sitesNoCountryAtIndex()
{
    CurrentProxy::setCountryIndex(7);
    QQuickItem *screen = m_harness->open(QStringLiteral("Sites"), QVariant::fromValue(CountriesProxy::Countries()->at(0)));
    auto *controller = controllerOf<views::SitesController>(screen);
    // An unfilled list also counts 0, so the end of the fill has to be awaited before the count
    // means anything.
    QTRY_VERIFY(!controller->fillPending());
    QCOMPARE(ScreenHarness::item(screen, QStringLiteral("sitesList"))->property("count").toInt(), 0);
    QVERIFY(ScreenHarness::item(screen, QStringLiteral("emptyNote"))->isVisible());
}

// The map button opens the Maps screen with the screen's Countries record; the back button pops.
void TestScreens::sitesButtons()
{
    const CountriesPtr kenya = CountriesProxy::Countries()->at(1);
    // Gives Sites a screen beneath it to return to. The depths that follow build on this: 1 for
    // the cover, 2 for Sites, 3 for Maps, then 2 and finally 1 again.
    m_harness->cover(); // the tab's root screen
    QQuickItem *screen = m_harness->open(QStringLiteral("Sites"), QVariant::fromValue(kenya));
    m_harness->click(screen->property("mapButton").value<QQuickItem *>());
    QTRY_COMPARE(m_harness->depth(), 3);
    QCOMPARE(m_harness->current()->objectName(), QStringLiteral("Maps"));
    auto *maps = controllerOf<views::MapsController>(m_harness->current());
    QCOMPARE(maps->countryName(), QStringLiteral("Kenya"));

    m_harness->back();
    QQuickItem *backButton = screen->property("navigationContent").value<QQuickItem *>();
    QVERIFY(backButton);
    // The button belongs to the screen just uncovered, so the click waits until it is visible
    // again.
    QTRY_VERIFY(backButton->isVisible());
    m_harness->click(backButton);
    QTRY_COMPARE(m_harness->depth(), 1);
}

// The same five profiles as for the row scale, but the choice differs: 600 x 1024 at 160 dpi gets
// the 320 skin here although its rows are drawn at 0.5, and only 320 x 480 falls back to the 240
// skin.
void TestScreens::addSiteSkin_data()
{
    QTest::addColumn<double>("appDpi");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("skin");

    QTest::newRow("320 dpi") << 320.0 << QSize(640, 960) << "AddSiteBtn320Skin";
    QTest::newRow("240 dpi") << 240.0 << QSize(480, 800) << "AddSiteBtn240Skin";
    QTest::newRow("tablet") << 160.0 << QSize(768, 1024) << "AddSiteBtn320Skin";
    QTest::newRow("playbook") << 160.0 << QSize(600, 1024) << "AddSiteBtn320Skin";
    QTest::newRow("phone") << 160.0 << QSize(320, 480) << "AddSiteBtn240Skin";
}

// Checks which skin the button loads and that its state and visible picture agree through press,
// release and disabling.
void TestScreens::addSiteSkin()
{
    QFETCH(double, appDpi);
    QFETCH(QSize, size);
    QFETCH(QString, skin);
    m_harness = std::make_unique<ScreenHarness>(profileFacts(appDpi, size));
    QVERIFY(QTest::qWaitForWindowExposed(m_harness->window()));
    QQuickItem *screen = m_harness->open(QStringLiteral("Sites"), QVariant::fromValue(CountriesProxy::Countries()->at(0)));
    auto *button = screen->property("addNewBtn").value<QQuickItem *>();
    QQuickItem *skinItem = ScreenHarness::item(button, skin);
    QVERIFY2(skinItem, qPrintable(skin));
    // The size digits follow the ten letters of "AddSiteBtn", so mid(10, 3) turns
    // "AddSiteBtn240Skin" into "240" and the expected file into addSiteBtnUp240.svg.
    const QString size240or320 = skin.mid(10, 3);
    const QString normal = QStringLiteral("addSiteBtnUp%1.svg").arg(size240or320);
    const QString pressed = QStringLiteral("addSiteBtnDown%1.svg").arg(size240or320);
    // Returns the visible picture's file name, or a sentence saying what is wrong, so that a
    // failed QCOMPARE prints the reason. Both pictures visible and both hidden count as the same
    // error.
    const auto shown = [skinItem] {
        QQuickItem *up = ScreenHarness::item(skinItem, QStringLiteral("normalPicture"));
        QQuickItem *down = ScreenHarness::item(skinItem, QStringLiteral("pressedPicture"));
        if (up->isVisible() == down->isVisible())
            return QStringLiteral("not exactly one picture");
        QQuickItem *picture = up->isVisible() ? up : down;
        if (picture->property("status").toInt() != 1) // Image.Ready
            return QStringLiteral("picture not loaded");
        return picture->property("source").toUrl().fileName();
    };

    QCOMPARE(skinItem->state(), QStringLiteral("up"));
    // The pictures are drawn off the UI thread; both are loaded before the first press.
    QTRY_COMPARE(shown(), normal);
    // The checks after the press compare once without retrying, so the pressed picture must be
    // ready beforehand or they would report it as not loaded.
    QTRY_VERIFY(ScreenHarness::item(skinItem, QStringLiteral("pressedPicture"))->property("status").toInt() == 1);
    // Mouse events are sent to the window, so the button's centre is converted from its own
    // coordinates to the scene's.
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    // Press and release are sent separately, because the "down" state exists only between them and
    // a whole click would pass over it.
    QTest::mousePress(m_harness->window(), Qt::LeftButton, {}, centre);
    QCOMPARE(skinItem->state(), QStringLiteral("down"));
    QCOMPARE(shown(), pressed);
    QTest::mouseRelease(m_harness->window(), Qt::LeftButton, {}, centre);
    QCOMPARE(shown(), normal);

    // Disabled looks pressed, not dimmed.
    button->setEnabled(false);
    // Disabling takes effect at once through the state, so no wait is needed before the picture is
    // compared.
    QCOMPARE(skinItem->state(), QStringLiteral("disabled"));
    QCOMPARE(shown(), pressed);
    QCOMPARE(skinItem->opacity(), 1.0);
}

// Separates an absent location from an empty one: a default Text() hides the button, while ""
// still counts as given and keeps it.
void TestScreens::latestInfoButtonRule_data()
{
    QTest::addColumn<SitesPtr>("record");
    QTest::addColumn<bool>("shown");

    QTest::newRow("location given") << site("Do\u00f1ana", "Huelva") << true;
    QTest::newRow("empty location") << site("Lake Nakuru", "") << true;
    QTest::newRow("absent location") << site("Monfrag\u00fce", Text()) << false;
}

void TestScreens::latestInfoButtonRule()
{
    QFETCH(SitesPtr, record);
    QFETCH(bool, shown);
    QQuickItem *screen = m_harness->open(QStringLiteral("LatestInfo"), QVariant::fromValue(record));
    auto *button = screen->property("extraInfoBtn").value<QQuickItem *>();
    QCOMPARE(button->isVisible(), shown);
    // With no button there is nothing to open, so the absent-location row ends here. The other two
    // go on to the details screen.
    if (!shown)
        return;
    m_harness->click(button);
    QTRY_COMPARE(m_harness->depth(), 2);
    QQuickItem *details = m_harness->current();
    QCOMPARE(details->objectName(), QStringLiteral("ExtraInfo"));
    // For the empty-location row this expects an empty label, so the details screen opens even
    // when it has no location text to show.
    QCOMPARE(details->property("locationTxt").value<QQuickItem *>()->property("text").toString(),
             record->location().toString());
}

// Checks the rows built from the stored comments, then replaces the tree and the site index to see
// that the list follows them.
void TestScreens::latestInfoRows()
{
    // 320 dpi on a 640-wide screen: rows at scale 1, so the preferred width shows as it is.
    m_harness = std::make_unique<ScreenHarness>(profileFacts(320, {640, 960}));
    QVERIFY(QTest::qWaitForWindowExposed(m_harness->window()));
    // Country 0 and site 0 match the indexes set by init(), so the record given to the screen and
    // the position it reads comments from agree.
    const SitesPtr opened = CountriesProxy::Countries()->at(0)->sites()->at(0);
    QQuickItem *screen = m_harness->open(QStringLiteral("LatestInfo"), QVariant::fromValue(opened));
    QQuickItem *list = ScreenHarness::item(screen, QStringLiteral("commentsList"));
    // No delay on this screen.
    QCOMPARE(list->property("count").toInt(), 2);
    QTRY_COMPARE(ScreenHarness::items(list, QStringLiteral("LatestInfoItem")).size(), 2);
    const QList<QQuickItem *> rows = ScreenHarness::items(list, QStringLiteral("LatestInfoItem"));
    // Looks the label up by object name inside one row, so equal names in the other row do not
    // interfere.
    const auto text = [](QQuickItem *row, const char *label) {
        return ScreenHarness::item(row, QString::fromLatin1(label))->property("text").toString();
    };
    QCOMPARE(text(rows.at(0), "authorTxt"), QStringLiteral("Ana"));
    QCOMPARE(text(rows.at(0), "infoTxt"), QStringLiteral("Spoonbills at the lagoon"));
    // The second comment has no author and no text: empty, nothing left from the first.
    QCOMPARE(text(rows.at(1), "authorTxt"), QString());
    QCOMPARE(text(rows.at(1), "dateTxt"), QStringLiteral("2 May"));
    QCOMPARE(text(rows.at(1), "infoTxt"), QString());
    for (QQuickItem *row : rows) {
        QCOMPARE(row->width(), 525.0);
        QCOMPARE(row->scale(), 1.0);
        auto *label = row->property("infoTxt").value<QQuickItem *>();
        QQuickItem *separator = ScreenHarness::item(row, QStringLiteral("separator"));
        QCOMPARE(separator->y(), label->y() + label->height() + 10);
        QCOMPARE(separator->width(), row->width() - 20);
    }

    // Comments come from the stored tree each time the screen becomes active.
    store(tree({country("Spain", "spain.png", {site("Do\u00f1ana", "Huelva", Text(), {comment("Eva", "3 May", "Storks")})})}));
    // Covering and uncovering makes the screen inactive and then active again, which triggers the
    // reload. The count is compared directly since no timer is involved: the new tree has one
    // comment where the old one had two.
    m_harness->cover();
    m_harness->back();
    QCOMPARE(list->property("count").toInt(), 1);

    // Positions the tree does not hold: an empty list.
    CurrentProxy::setSiteIndex(4);
    m_harness->cover();
    m_harness->back();
    QCOMPARE(list->property("count").toInt(), 0);
}

// A given location is shown as it is, and an absent description gives an empty label instead of
// stopping the screen.
void TestScreens::siteDetails()
{
    const SitesPtr record = site("Do\u00f1ana", "Huelva, Andalusia", Text());
    QQuickItem *screen = m_harness->open(QStringLiteral("ExtraInfo"), QVariant::fromValue(record));
    QCOMPARE(screen->property("locationTxt").value<QQuickItem *>()->property("text").toString(),
             QStringLiteral("Huelva, Andalusia"));
    QCOMPARE(screen->property("descriptionTxt").value<QQuickItem *>()->property("text").toString(), QString());
    QCOMPARE(ScreenHarness::item(screen, QStringLiteral("heading"))->property("text").toString(), QString::fromUtf8("Do\u00f1ana"));
}

// Six records for which no map can be shown. The first five have a mapURL that is missing, empty
// or not a plain file name; the last is a plain name with no file behind it.
void TestScreens::mapsNotice_data()
{
    QTest::addColumn<CountriesPtr>("record");

    QTest::newRow("absent mapURL") << country("Spain", Text(), {});
    QTest::newRow("empty mapURL") << country("Spain", "", {});
    QTest::newRow("mapURL with a separator") << country("Spain", "../maps/spain.png", {});
    QTest::newRow("mapURL that is dot dot") << country("Spain", "..", {});
    QTest::newRow("absolute mapURL") << country("Spain", "/etc/hostname", {});
    QTest::newRow("map file missing") << country("Spain", "atlantis.png", {});
}

// Whatever the cause, the outcome is the same: a notice with some text, a hidden picture and no
// gestures attached to it.
void TestScreens::mapsNotice()
{
    QFETCH(CountriesPtr, record);
    QQuickItem *screen = m_harness->open(QStringLiteral("Maps"), QVariant::fromValue(record));
    auto *notice = screen->property("errorTxt").value<QQuickItem *>();
    auto *image = screen->property("mapImage").value<QQuickItem *>();
    // Only the notice is awaited. Once it shows, the picture and the gestures must already be in
    // their final state.
    QTRY_VERIFY(notice->isVisible());
    QVERIFY(!notice->property("text").toString().isEmpty());
    QVERIFY(!image->isVisible());
    QVERIFY(!controllerOf<views::MapsController>(screen)->gesturesAttached());
}

// Opens the Spain map and waits until it shows with the gestures attached.
static QQuickItem *openMap(ScreenHarness &harness)
{
    // The record is built on the spot and not read from the store, so this map works whatever tree
    // is stored.
    QQuickItem *screen = harness.open(QStringLiteral("Maps"), QVariant::fromValue(country("Spain", "spain.png", {})));
    auto *image = screen->property("mapImage").value<QQuickItem *>();
    // On failure QTRY_VERIFY returns without a value, which a function returning a pointer does
    // not allow, so it runs in a void lambda. The failure therefore does not stop the caller,
    // which has to ask QTest::currentTestFailed() after the call.
    [&] { QTRY_VERIFY(image->isVisible()); }();
    return screen;
}

// One sequence in which each step starts from the scale and position the previous one left, so the
// expected numbers change if a step is moved or removed.
void TestScreens::mapsZoomAndPan()
{
    QQuickItem *screen = openMap(*m_harness);
    QVERIFY(!QTest::currentTestFailed());
    auto *controller = controllerOf<views::MapsController>(screen);
    auto *image = screen->property("mapImage").value<QQuickItem *>();
    auto *area = screen->property("mapArea").value<QQuickItem *>();
    const double W = area->width();
    const double H = area->height();
    QVERIFY(controller->gesturesAttached());
    QVERIFY(!screen->property("errorTxt").value<QQuickItem *>()->isVisible());
    // The picture takes the screen's size when it has loaded.
    QCOMPARE(image->width(), W);
    QCOMPARE(image->height(), H);

    // Factors multiply the current scale instead of replacing it: 1 becomes 2, then 4, then 2
    // again.
    controller->zoom(2, 2);
    controller->zoom(2, 2);
    controller->zoom(0.5, 0.5);
    QCOMPARE(controller->imageScaleX(), 2.0);
    // Drawn centred on the screen at twice its size.
    QRectF shown = image->mapRectToItem(area, QRectF(0, 0, image->width(), image->height()));
    // Growing about the centre moves the top left corner out by half the screen. With W at 320 the
    // picture runs from -160 to 480.
    QCOMPARE(shown, QRectF(W / 2 - W, H / 2 - H, 2 * W, 2 * H));

    // A mouse drag pans by exactly its offsets.
    const QPoint from = area->mapToScene(QPointF(W / 2, H / 2)).toPoint();
    QTest::mousePress(m_harness->window(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(m_harness->window(), from + QPoint(10 * step, -5 * step));
    QTest::mouseRelease(m_harness->window(), Qt::LeftButton, {}, from + QPoint(60, -30));
    shown = image->mapRectToItem(area, QRectF(0, 0, image->width(), image->height()));
    QCOMPARE(shown.topLeft(), QPointF(W / 2 - W + 60, H / 2 - H - 30));

    // Unequal factors stretch the picture; the zoom puts it back in the centre.
    controller->zoom(1.5, 1);
    shown = image->mapRectToItem(area, QRectF(0, 0, image->width(), image->height()));
    QCOMPARE(shown, QRectF(W / 2 - 1.5 * W, H / 2 - H, 3 * W, 2 * H));

    // On a desktop the mouse wheel zooms: six notches out halve both scales.
    const QPointF at(from);
    // Qt reports 120 units for a usual wheel notch, so -720 is six notches towards the user. The
    // event is sent at the centre, with no scroll phase, as a plain mouse wheel does.
    QWheelEvent wheel(at, at, QPoint(), QPoint(0, -720), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_harness->window(), &wheel);
    QCOMPARE(controller->imageScaleX(), 1.5);
    QCOMPARE(controller->imageScaleY(), 1.0);
    // imageX is the left edge of the scaled picture. At scale 1.5 and W 320 it is 160 - 240 = -80,
    // which is the centred position again.
    QCOMPARE(controller->imageX(), W / 2 - 1.5 * W / 2);
}

// Sends a two-finger spread through the window, so the pinch handler itself is exercised and not
// just the controller's zoom().
void TestScreens::mapsPinch()
{
    QQuickItem *screen = openMap(*m_harness);
    QVERIFY(!QTest::currentTestFailed());
    auto *controller = controllerOf<views::MapsController>(screen);
    auto *area = screen->property("mapArea").value<QQuickItem *>();
    const double W = area->width();
    const double H = area->height();

    // Static, so the touch device is created once and reused if the function runs again.
    static QPointingDevice *touchscreen = QTest::createTouchDevice();
    const QPoint centre = area->mapToScene(QPointF(W / 2, H / 2)).toPoint();
    // The fingers start 30 to each side of the centre and end 90 to each side: from 60 apart to
    // 180, a threefold spread.
    QTest::touchEvent(m_harness->window(), touchscreen).press(0, centre - QPoint(30, 0)).press(1, centre + QPoint(30, 0));
    for (int step = 1; step <= 10; ++step) {
        QTest::touchEvent(m_harness->window(), touchscreen)
            .move(0, centre - QPoint(30 + 6 * step, 0))
            .move(1, centre + QPoint(30 + 6 * step, 0));
        QTest::qWait(20); // the window hands on touch moves once per frame
    }
    QTest::touchEvent(m_harness->window(), touchscreen).release(0, centre - QPoint(90, 0)).release(1, centre + QPoint(90, 0));

    // Fingers spread apart zoom in (the pinch counts from where it was recognised, so less
    // than the threefold spread); the picture stays centred on the screen.
    QVERIFY2(controller->imageScaleX() > 1.5, qPrintable(QString::number(controller->imageScaleX())));
    // A pinch gives one factor for both axes, unlike zoom(), which can stretch the picture.
    QCOMPARE(controller->imageScaleX(), controller->imageScaleY());
    QCOMPARE(controller->imageX(), W / 2 - controller->imageScaleX() * W / 2);
    QCOMPARE(controller->imageY(), H / 2 - controller->imageScaleY() * H / 2);
}

// A covered map must not react to gestures. The test looks at both the controller's flag and the
// QML handlers' enabled property, since one could change without the other.
void TestScreens::mapsGesturesDetachWhenCovered()
{
    QQuickItem *screen = openMap(*m_harness);
    QVERIFY(!QTest::currentTestFailed());
    auto *controller = controllerOf<views::MapsController>(screen);
    auto *pinch = screen->property("pinchHandler").value<QObject *>();
    auto *drag = screen->property("dragHandler").value<QObject *>();
    // Confirms the starting state, so that the later check for a disabled handler reports a
    // change.
    QVERIFY(pinch->property("enabled").toBool());

    m_harness->cover();
    QVERIFY(!controller->gesturesAttached());
    QVERIFY(!pinch->property("enabled").toBool());
    QVERIFY(!drag->property("enabled").toBool());

    m_harness->back();
    QVERIFY(controller->gesturesAttached());
    QVERIFY(pinch->property("enabled").toBool());
    QVERIFY(drag->property("enabled").toBool());
}

// Spain with two of its three sites placed: Doñana and the Ebro Delta; Monfragüe has no position.
static CountryTree placedSpain()
{
    // Sets the position on the shared record and returns the same pointer, which lets the calls
    // nest inside tree(). An empty optional stands for a site without a position.
    auto placed = [](SitesPtr s, std::optional<double> latitude, std::optional<double> longitude) {
        s->setLatitude(latitude);
        s->setLongitude(longitude);
        return s;
    };
    // The unplaced site stands between the two placed ones on purpose for the checks: the Ebro
    // Delta is the second pin but the site at index 2, so code that mixes up pin number and site
    // index is caught.
    return tree({country("Spain", "spain.png",
                         {placed(site("Do\u00f1ana", "Huelva", Text(), {comment("Ana", "1 May", "Spoonbills")}), 37.0, -6.44),
                          placed(site("Monfrag\u00fce", Text(), "Cliffs"), std::nullopt, std::nullopt),
                          placed(site("Ebro Delta", "Tarragona", Text(), {comment("Joan", "3 May", "Flamingos")}), 40.70, 0.75)})});
}

// The point of the map area where a pixel of the 1280 x 1280 picture is drawn now, from the
// image's own painted size and its transform.
static QPointF drawnAt(QQuickItem *image, QQuickItem *area, QPointF pixel)
{
    const double painted = image->property("paintedWidth").toDouble();
    const double paintedHeight = image->property("paintedHeight").toDouble();
    // The painted picture may be smaller than its item and is centred in it, so half the spare
    // room is added on each axis. In a 320 x 480 item painted 320 x 320, pixel (640, 640) lands at
    // (160, 80 + 160), the item's centre.
    const QPointF inImage((image->width() - painted) / 2 + pixel.x() * painted / 1280,
                          (image->height() - paintedHeight) / 2 + pixel.y() * paintedHeight / 1280);
    return image->mapToItem(area, inImage);
}

static QQuickItem *pinNamed(QQuickItem *screen, const QString &name)
{
    // Returns the first pin with this label, or null when none has it, so a caller can verify that
    // the pin exists.
    for (QQuickItem *pin : ScreenHarness::items(screen, QStringLiteral("mapPin"))) {
        if (pin->property("label").toString() == name)
            return pin;
    }
    return nullptr;
}

static QPointF centreOf(QQuickItem *pin, QQuickItem *area)
{
    return pin->mapToItem(area, QPointF(pin->width() / 2, pin->height() / 2));
}

// Positions pass through several floating-point transforms, so they are compared within a
// hundredth of a pixel instead of exactly.
static bool near(QPointF a, QPointF b) { return QLineF(a, b).length() < 0.01; }

// Five portrait sizes and one landscape size, so the square picture is placed in both window
// shapes.
void TestScreens::mapsPinsStayOnTheirSpots_data()
{
    QTest::addColumn<double>("appDpi");
    QTest::addColumn<QSize>("size");

    QTest::newRow("phone") << 160.0 << QSize(320, 480);
    QTest::newRow("240 dpi") << 240.0 << QSize(480, 800);
    QTest::newRow("320 dpi") << 320.0 << QSize(640, 960);
    QTest::newRow("tablet") << 160.0 << QSize(768, 1024);
    QTest::newRow("playbook") << 160.0 << QSize(600, 1024);
    QTest::newRow("a window wider than tall") << 160.0 << QSize(900, 500);
}

// Compares the pin's centre with the spot where the picture draws the same place, first at rest
// and then after zooming, stretching and panning.
void TestScreens::mapsPinsStayOnTheirSpots()
{
    QFETCH(double, appDpi);
    QFETCH(QSize, size);
    m_harness = std::make_unique<ScreenHarness>(profileFacts(appDpi, size));
    // The focus tag below needs the window to take the focus.
    QVERIFY(QTest::qWaitForWindowActive(m_harness->window()));
    // Must come before the open below, which takes its Spain record from the store; the sample
    // tree would be used otherwise.
    store(placedSpain());
    QQuickItem *screen = m_harness->open(QStringLiteral("Maps"), QVariant::fromValue(CountriesProxy::Countries()->at(0)));
    auto *controller = controllerOf<views::MapsController>(screen);
    auto *image = screen->property("mapImage").value<QQuickItem *>();
    auto *area = screen->property("mapArea").value<QQuickItem *>();
    QTRY_VERIFY(image->isVisible());

    QStringList shown;
    for (QQuickItem *pin : ScreenHarness::items(screen, QStringLiteral("mapPin")))
        shown << pin->property("label").toString();
    // The site without a position gets no pin, and the remaining pins keep the order of the sites.
    QCOMPARE(shown, (QStringList{"Do\u00f1ana", "Ebro Delta"}));
    QQuickItem *donana = pinNamed(screen, "Do\u00f1ana");
    QVERIFY(donana->isVisible());

    // Doñana's pixel in the picture, as the map drawing's projection puts it.
    const QPointF spot(344.512367, 975.162395);
    QVERIFY2(near(centreOf(donana, area), drawnAt(image, area, spot)),
             qPrintable(QStringLiteral("pin at %1,%2").arg(centreOf(donana, area).x()).arg(centreOf(donana, area).y())));
    // Big enough to tap in every profile; with the focus its name shows whole, inside the map area.
    QVERIFY(donana->width() >= 36);
    QQuickItem *tag = ScreenHarness::item(donana, QStringLiteral("pinTag"));
    QVERIFY(!tag->isVisible());
    // The tag is hidden until the pin has the focus; the Tab reason makes this count as keyboard
    // focus.
    donana->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(tag->isVisible());
    const QRectF tagRect = tag->mapRectToItem(area, QRectF(0, 0, tag->width(), tag->height()));
    QVERIFY2(QRectF(0, 0, area->width(), area->height()).contains(tagRect),
             qPrintable(QStringLiteral("tag at %1,%2 %3x%4").arg(tagRect.x()).arg(tagRect.y()).arg(tagRect.width()).arg(tagRect.height())));
    QQuickItem *name = tag->childItems().value(0);
    QCOMPARE(name->property("text").toString(), QStringLiteral("Do\u00f1ana"));
    // Not truncated means the whole name is drawn. Comparing the text alone would miss a name cut
    // short on screen.
    QVERIFY(!name->property("truncated").toBool());
    const QSizeF pinSize(donana->width(), donana->height());

    // Zoomed, moved and stretched, the pin stays on its spot at its own size.
    controller->zoom(2, 2);
    controller->pan(30, -20);
    QVERIFY(near(centreOf(donana, area), drawnAt(image, area, spot)));
    // Brings the scales to 2.5 and 1.6, so a pin that simply inherited the picture's transform
    // would now be distorted as well as enlarged.
    controller->zoom(1.25, 0.8);
    controller->pan(-12, 7);
    QVERIFY(near(centreOf(donana, area), drawnAt(image, area, spot)));
    QCOMPARE(QSizeF(donana->width(), donana->height()), pinSize);
    QCOMPARE(donana->scale(), 1.0);

    // In the map area's top left corner the tag moves below the pin and stays inside sideways.
    const QPointF corner = centreOf(donana, area);
    // Pans by the difference to (5, 5): from a centre at (100, 200) that is (-95, -195). The pin,
    // at least 36 wide, then sticks out of the area but still counts as visible.
    controller->pan(5 - corner.x(), 5 - corner.y());
    QVERIFY(donana->isVisible());
    const QRectF cornerTag = tag->mapRectToItem(area, QRectF(0, 0, tag->width(), tag->height()));
    QVERIFY2(QRectF(0, 0, area->width(), area->height()).contains(cornerTag),
             qPrintable(QStringLiteral("tag at %1,%2").arg(cornerTag.x()).arg(cornerTag.y())));

    // Moved off the map area, a pin is hidden rather than left for Tab to find.
    controller->pan(-10 * area->width(), 0);
    QVERIFY(!donana->isVisible());
}

// The ways to activate a pin. The text in "how" selects the branch in the test, so a new row needs
// a matching branch there.
void TestScreens::mapsPinOpensLatestInfo_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("screen reader's press action") << "press";
    QTest::newRow("Tab to the pin, then Return") << "Return";
    QTest::newRow("Tab to the pin, then Space") << "Space";
    QTest::newRow("a tap on the pin") << "tap";
}

void TestScreens::mapsPinOpensLatestInfo()
{
    QFETCH(QString, how);
    store(placedSpain());
    // Starts at 0 so that the final index of 2 can only have been written by activating the pin.
    CurrentProxy::setSiteIndex(0);
    QQuickItem *screen = m_harness->open(QStringLiteral("Maps"), QVariant::fromValue(CountriesProxy::Countries()->at(0)));
    QTRY_VERIFY(screen->property("mapImage").value<QQuickItem *>()->isVisible());
    QQuickItem *ebro = pinNamed(screen, QStringLiteral("Ebro Delta"));
    QVERIFY(ebro);

    // Goes through the accessibility interface alone: the pin must present itself as a button,
    // carry the site's name and offer a press action.
    if (how == QLatin1String("press")) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(ebro);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Ebro Delta"));
        QVERIFY(iface->actionInterface());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else if (how == QLatin1String("tap")) {
        m_harness->click(ebro);
    } else {
        // Key events go to the focus item of an active window, so the activation is awaited before
        // the first Tab.
        QVERIFY(QTest::qWaitForWindowActive(m_harness->window()));
        // The pins follow the back button and the map area in the Tab chain, in list order.
        for (int tab = 0; tab < 6 && m_harness->window()->activeFocusItem() != ebro; ++tab)
            QTest::keyClick(m_harness->window(), Qt::Key_Tab);
        QCOMPARE(m_harness->window()->activeFocusItem(), ebro);
        QTest::keyClick(m_harness->window(), how == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Space);
    }

    // Waits for the screen by name, because the three branches may bring it up at different
    // moments.
    QTRY_COMPARE(m_harness->current()->objectName(), QStringLiteral("LatestInfo"));
    QCOMPARE(m_harness->depth(), 2);
    auto *latest = controllerOf<views::LatestInfoController>(m_harness->current());
    QCOMPARE(latest->record().value<SitesPtr>()->site().toString(), QStringLiteral("Ebro Delta"));
    // The comments shown are the Ebro Delta's: read at the position the pin remembered.
    QCOMPARE(CurrentProxy::SiteIndex(), 2);
    QTRY_COMPARE(latest->model()->rowCount(), 1);
    QCOMPARE(latest->model()->index(0).data(Qt::DisplayRole).toString(), QStringLiteral("Flamingos"));
}

// Written out by hand to fix the order: TestHome is constructed before the application object and
// destroyed after it, so its set-up is in place for the whole life of the application. The exit
// code is qExec's result, which is not zero when a test fails.
int main(int argc, char **argv)
{
    TestHome home;
    QGuiApplication app(argc, argv);
    TestScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screens.moc"
