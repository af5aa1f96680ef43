// The site search of the Countries screen: its controller and result list on their own, and
// the real QML offscreen, typed into with key events.
#include "core/TestHome.h"
#include "ui/ScreenHarness.h"
#include "ui/UiFixture.h"

#include "model/proxy/CurrentProxy.h"
#include "valueObjects/RecordJson.h"
#include "views/LatestInfoController.h"
#include "views/SiteSearchController.h"
#include "views/TreeLookup.h"

#include "localstore/LocalSharedStore.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace uifixture;
using model::proxy::CountriesProxy;
using model::proxy::CurrentProxy;
using views::TreeLookup;

namespace {

// Spain (Doñana, Monfragüe with no location, Parque de Doñana Norte), Kenya (Lake Nakuru in
// the Rift Valley), Portugal (no sites).
CountryTree searchTree()
{
    // Tests address these records by position: Spain is country 0, Kenya 1 and Portugal 2, and
    // Parque de Doñana Norte is site 2 of Spain. Reordering or inserting entries breaks the index
    // checks further down, not only the expected names.
    return tree({
        country("Spain", "spain.png",
                {site("Do\u00f1ana National Park", "Huelva", "Marshes", {comment("Ana", "1 May", "Spoonbills")}),
                 site("Monfrag\u00fce", Text(), "Cliffs"), site("Parque de Do\u00f1ana Norte", "Sevilla")}),
        country("Kenya", "kenya.png", {site("Lake Nakuru", "Rift Valley")}),
        country("Portugal", "portugal.png", {}),
    });
}

// Reads the rows through data() and NameRole in model order, so a comparison with it checks the
// ranking as well as the matches.
QStringList namesOf(const views::SiteSearchListModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row), views::SiteSearchListModel::NameRole).toString();
    return names;
}

// Stores the tree as an earlier version did, as one entry, and reads it back as after a restart:
// the store then has no pieces and no index for it.
bool storeAsOneEntry(const CountryTree &tree)
{
    // Writing the entry straight to the shared store goes round setCountries, which would store
    // the tree in pieces. The tree must not be null, as its size is read at the end.
    const auto store = CountriesProxy::SharedStore();
    store->set(QString::fromLatin1(CountriesProxy::EntryName), {}, valueObjects::RecordJson::writeTree(tree));
    if (!store->flush())
        return false;
    // Closing the stores after the flush makes the next access read the entry from the device
    // instead of from an object still in memory.
    platform::LocalSharedStore::closeAll();
    // Both halves matter: no index means a search has to go through the tree itself, and the equal
    // size shows that the tree was really read back.
    return !CountriesProxy::StoredIndex() && CountriesProxy::Countries()->size() == tree->size();
}

QString accessibleName(QQuickItem *item)
{
    // An item without an accessible interface gives an empty name, so the caller's comparison
    // fails with a message instead of dereferencing null.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    return iface ? iface->text(QAccessible::Name) : QString();
}

} // namespace

// QtTest calls init() before each test function and again for each data row, so a test may replace
// the stored tree or move the current positions without disturbing the next one. Tests that need
// another tree store it themselves before they search.
class TestSiteSearchScreen : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The current positions are static state which choosing a result changes, so they go back
        // to 0 and 0 together with the tree.
        store(searchTree());
        CurrentProxy::setCountryIndex(0);
        CurrentProxy::setSiteIndex(0);
    }

    void rowsNameSiteAndCountry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        // Plain n has to match ñ. Both names hold the word, but the one that begins with it comes
        // first.
        QTest::newRow("accent-free prefix, the name ranked first")
            << "donana" << QStringList{"Do\u00f1ana National Park, Spain", "Parque de Do\u00f1ana Norte, Spain"};
        // Each typed word must match the start of some word: "nor" fits Norte but not National, so
        // only one of the two Doñana sites is left.
        QTest::newRow("two words narrow it") << "donana nor" << QStringList{"Parque de Do\u00f1ana Norte, Spain"};
        // The word stands only in the location, Rift Valley, yet the row still shows name and
        // country and not the text that matched.
        QTest::newRow("another country, by location") << "rift" << QStringList{"Lake Nakuru, Kenya"};
        QTest::newRow("a site without location, by name") << "MONFRAGUE" << QStringList{"Monfrag\u00fce, Spain"};
        QTest::newRow("no match") << "flamingo" << QStringList{};
        // "don" alone would match two sites in Spain. With the operators and the quote typed as
        // well the expected list is empty, and the text still counts as an active search because
        // it is not blank.
        QTest::newRow("query syntax typed") << "\"don* AND (" << QStringList{};
        // Blank text is no search at all: active() must be false here, whereas "flamingo" also
        // finds nothing but stays active.
        QTest::newRow("spaces only") << "   " << QStringList{};
    }

    void rowsNameSiteAndCountry()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        {
            // The inner block destroys this controller before the store is rewritten and closed,
            // so the second search starts with a new controller on the tree as read back.
            views::SiteSearchController controller;
            // The tester listens to the model's signals and reports inconsistent row changes or
            // resets as test failures while the text is set.
            QAbstractItemModelTester tester(controller.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            controller.setText(typed);
            QCOMPARE(namesOf(*controller.model()), rows);
            QCOMPARE(controller.active(), !typed.trimmed().isEmpty());
        }
        // The same rows from a tree the index does not cover, searched in memory.
        QVERIFY(storeAsOneEntry(searchTree()));
        views::SiteSearchController controller;
        controller.setText(typed);
        QCOMPARE(namesOf(*controller.model()), rows);
    }

    void emptyingTheFieldEmptiesTheList()
    {
        views::SiteSearchController controller;
        QAbstractItemModelTester tester(controller.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spy is connected before the first text, so the one signal it holds after "la" is the
        // change from 0 rows to 1.
        QSignalSpy counts(controller.model(), &views::SiteSearchListModel::countChanged);
        // One letter is enough to search, and it matches only at the start of a word: Lake counts,
        // the l inside Huelva or National does not.
        controller.setText(QStringLiteral("l"));
        QCOMPARE(controller.model()->count(), 1);
        controller.setText(QStringLiteral("la"));
        QCOMPARE(counts.size(), 1); // the same row again moves nothing
        controller.setText(QString());
        QVERIFY(!controller.active());
        QCOMPARE(controller.model()->count(), 0);
    }

    void choosingAResultSetsThePositions()
    {
        views::SiteSearchController controller;
        QSignalSpy chosen(&controller, &views::SiteSearchController::siteChosen);
        controller.setText(QStringLiteral("nakuru"));
        controller.chooseResult(0);
        QCOMPARE(chosen.size(), 1);
        // init() left both positions at 0, so the 1 proves that the choice moved the country to
        // Kenya.
        QCOMPARE(CurrentProxy::CountryIndex(), 1);
        QCOMPARE(CurrentProxy::SiteIndex(), 0);
        // The very record the Sites screen of Kenya hands over.
        QCOMPARE(chosen.at(0).at(0).value<SitesPtr>(), CountriesProxy::Countries()->at(1)->sites()->at(0));

        controller.setText(QStringLiteral("norte"));
        controller.chooseResult(0);
        QCOMPARE(CurrentProxy::CountryIndex(), 0);
        // The position is the site's place within its country, 2, and not its row in the results,
        // which is 0.
        QCOMPARE(CurrentProxy::SiteIndex(), 2);

        // Rows the list does not hold do nothing.
        controller.chooseResult(1);
        // The list holds one row, so 1 lies just past the end and -1 before the start. The count
        // of two below comes from the two valid choices alone.
        controller.chooseResult(-1);
        QCOMPARE(chosen.size(), 2);
    }

    void resultsFollowARefreshedTree()
    {
        views::SiteSearchController controller;
        QAbstractItemModelTester tester(controller.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        controller.setText(QStringLiteral("lake"));
        QCOMPARE(namesOf(*controller.model()), QStringList{"Lake Nakuru, Kenya"});
        // Lake Nakuru goes, a lake in Spain comes, and Kenya moves first.
        store(tree({country("Kenya", "kenya.png", {}),
                    country("Spain", "spain.png", {site("Do\u00f1ana National Park", "Huelva"), site("Lake Gallocanta", "Aragon")})}));
        // The text is not set again: the controller has to notice the new tree itself, and the
        // retry gives the event loop time to deliver that change.
        QTRY_COMPARE(namesOf(*controller.model()), QStringList{"Lake Gallocanta, Spain"});
        QSignalSpy chosen(&controller, &views::SiteSearchController::siteChosen);
        controller.chooseResult(0);
        // Positions must come from the new tree. Those of the old match, country 1 and site 0,
        // would now point at Doñana National Park instead of Lake Gallocanta at 1 and 1.
        QCOMPARE(CurrentProxy::CountryIndex(), 1);
        QCOMPARE(CurrentProxy::SiteIndex(), 1);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).value<SitesPtr>(), CountriesProxy::Countries()->at(1)->sites()->at(1));
    }

    void nothingStoredFindsNothing()
    {
        store(nullptr);
        views::SiteSearchController controller;
        controller.setText(QStringLiteral("donana"));
        // Whether a search is active depends on the text alone, so it holds even with no tree to
        // search.
        QVERIFY(controller.active());
        QCOMPARE(controller.model()->count(), 0);
    }

    void treeInOneEntryIsSearchedUntilItIsInPieces()
    {
        QVERIFY(storeAsOneEntry(tree({country("Spain", "spain.png", {site("Ebro Delta", "Tarragona")})})));
        views::SiteSearchController controller;
        controller.setText(QStringLiteral("ebro"));
        QCOMPARE(namesOf(*controller.model()), QStringList{"Ebro Delta, Spain"});
        QSignalSpy chosen(&controller, &views::SiteSearchController::siteChosen);
        // Choosing has to work without an index too, and must hand over the same record that
        // Countries() holds.
        controller.chooseResult(0);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).value<SitesPtr>(), CountriesProxy::Countries()->at(0)->sites()->at(0));

        // The next synchronisation puts it in pieces, and the index takes over.
        CountriesProxy::setCountries(tree({country("Spain", "spain.png", {site("Ebro Delta", "Tarragona"), site("Ebro Mouth", "Tarragona")})}));
        // setCountries writes the pieces and their index, which the single entry did not have. The
        // open controller must then show the added site without new typing.
        QVERIFY(CountriesProxy::StoredIndex());
        QTRY_COMPARE(namesOf(*controller.model()), (QStringList{"Ebro Delta, Spain", "Ebro Mouth, Spain"}));
    }

    void treeHeldInMemoryIsSearched()
    {
        // A file stands where the store's folder should be: the store keeps the tree in memory.
        const QByteArray dataDir = qgetenv("TARVELO_DATA_DIR");
        // The directory removes itself at the end of the test, together with the file that blocks
        // the store.
        QTemporaryDir scratch;
        const QString blocked = scratch.filePath(QStringLiteral("not-a-folder"));
        QVERIFY(TestHome::write(blocked, "x"));
        qputenv("TARVELO_DATA_DIR", QFile::encodeName(blocked));
        // Stores already open would keep using the old folder, so they are closed to make the next
        // access read the changed variable.
        platform::LocalSharedStore::closeAll();
        // This has to come before the store is opened again, since that is when the warning
        // appears. QtTest also fails the test if the expected message does not arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("keeping its data in memory only")));
        store(searchTree());
        const auto index = CountriesProxy::StoredIndex();
        // The size checks come first so that the indexing stays in range. Kenya is country 1 with
        // one site, and its negative entry is what marks a site held in memory here.
        const bool inMemory = index && index->countries.size() == 3 && index->countries[1].sites.size() == 1
                              && index->countries[1].sites[0] < 0;
        views::SiteSearchController controller;
        controller.setText(QStringLiteral("lake"));
        const QStringList found = namesOf(*controller.model());
        // The results are kept in locals and checked only after the variable is restored, because
        // a failing QVERIFY returns at once and would leave later tests pointed at the blocked
        // path.
        qputenv("TARVELO_DATA_DIR", dataDir);
        platform::LocalSharedStore::closeAll();
        QVERIFY(inMemory);
        QCOMPARE(found, QStringList{"Lake Nakuru, Kenya"});
    }

    void typedOnTheScreenOpensLatestInformation()
    {
        ScreenHarness harness(phoneFacts());
        QVERIFY(QTest::qWaitForWindowExposed(harness.window()));
        QQuickItem *screen = harness.open(QStringLiteral("Countries"));
        QQuickItem *field = ScreenHarness::item(screen, QStringLiteral("searchField"));
        QQuickItem *results = ScreenHarness::item(screen, QStringLiteral("searchResults"));
        QQuickItem *countries = ScreenHarness::item(screen, QStringLiteral("countriesList"));
        QVERIFY(field && results && countries);
        QCOMPARE(accessibleName(field), QStringLiteral("Search sites"));
        QTRY_COMPARE(countries->property("count").toInt(), 3);
        QVERIFY(countries->isVisible());
        QVERIFY(!results->isVisible());

        // Focus from the keyboard, then type letter by letter.
        harness.window()->requestActivate();
        // The number of Tab stops before the field is not fixed here. The limit of ten makes an
        // unreachable field fail at the next check instead of looping forever.
        for (int tabs = 0; tabs < 10 && !field->hasActiveFocus(); ++tabs)
            QTest::keyClick(harness.window(), Qt::Key_Tab);
        QVERIFY(field->hasActiveFocus());
        for (const char letter : QByteArrayLiteral("donana nat"))
            QTest::keyClick(harness.window(), letter);
        QCOMPARE(field->property("text").toString(), QStringLiteral("donana nat"));
        QTRY_VERIFY(results->isVisible());
        QVERIFY(!countries->isVisible());
        QTRY_COMPARE(results->property("count").toInt(), 1);
        QList<QQuickItem *> rows;
        // The count can be right before the row items exist, so the lookup is repeated inside the
        // macro and rows keeps the result of the last attempt.
        QTRY_VERIFY(!(rows = ScreenHarness::items(results, QStringLiteral("searchRow"))).isEmpty());
        QCOMPARE(accessibleName(rows.first()), QStringLiteral("Do\u00f1ana National Park, Spain"));

        // A screen reader's press on the row opens that site's latest information.
        CurrentProxy::setCountryIndex(2);
        // The result chosen is country 0, site 0, where init() had already put the positions.
        // Moving them both to 2 first makes the later checks for 0 prove that the press set them.
        CurrentProxy::setSiteIndex(2);
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(rows.first());
        QVERIFY(row && row->actionInterface());
        row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(harness.depth(), 2);
        QQuickItem *latest = harness.current();
        QCOMPARE(latest->objectName(), QStringLiteral("LatestInfo"));
        QCOMPARE(latest->property("controller").value<views::LatestInfoController *>()->site(),
                 CountriesProxy::Countries()->at(0)->sites()->at(0));
        QCOMPARE(CurrentProxy::CountryIndex(), 0);
        QCOMPARE(CurrentProxy::SiteIndex(), 0);

        // Back on the Countries screen the search stands as it was left.
        harness.back();
        // It has to be the same item as before, not a new Countries screen, or the typed text
        // would be lost.
        QCOMPARE(harness.current(), screen);
        QCOMPARE(field->property("text").toString(), QStringLiteral("donana nat"));
        QTRY_COMPARE(results->property("count").toInt(), 1);
        QVERIFY(!countries->isVisible());

        // Emptied, the field gives the countries list back.
        field->setProperty("text", QString());
        QVERIFY(!results->isVisible());
        QVERIFY(countries->isVisible());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warnings().join(QLatin1Char('\n'))));
    }

    void noMatchSaysSo()
    {
        ScreenHarness harness(phoneFacts());
        QVERIFY(QTest::qWaitForWindowExposed(harness.window()));
        QQuickItem *screen = harness.open(QStringLiteral("Countries"));
        QQuickItem *note = ScreenHarness::item(screen, QStringLiteral("noSitesFound"));
        QVERIFY(note);
        QVERIFY(!note->isVisible());
        ScreenHarness::item(screen, QStringLiteral("searchField"))->setProperty("text", QStringLiteral("zzz"));
        QVERIFY(note->isVisible());
        QCOMPARE(accessibleName(note), QStringLiteral("No sites found"));
        // Three countries are stored, so only the note about the search may show, not the other
        // one.
        QVERIFY(!ScreenHarness::item(screen, QStringLiteral("emptyNote"))->isVisible());
    }

    void fieldFitsEveryProfile_data()
    {
        QTest::addColumn<double>("appDpi");
        QTest::addColumn<QSize>("size");
        QTest::newRow("320 dpi") << 320.0 << QSize(640, 960);
        QTest::newRow("240 dpi") << 240.0 << QSize(480, 800);
        QTest::newRow("tablet") << 160.0 << QSize(768, 1024);
        QTest::newRow("playbook") << 160.0 << QSize(600, 1024);
        QTest::newRow("phone") << 160.0 << QSize(320, 480);
    }

    void fieldFitsEveryProfile()
    {
        QFETCH(double, appDpi);
        QFETCH(QSize, size);
        ScreenHarness harness(profileFacts(appDpi, size));
        QVERIFY(QTest::qWaitForWindowExposed(harness.window()));
        QQuickItem *screen = harness.open(QStringLiteral("Countries"));
        QQuickItem *field = ScreenHarness::item(screen, QStringLiteral("searchField"));
        QQuickItem *countries = ScreenHarness::item(screen, QStringLiteral("countriesList"));
        // The field is mapped into the screen's coordinates before comparing, so scaling or
        // nesting on a profile is taken into account.
        const QRectF onScreen(0, 0, screen->width(), screen->height());
        const QRectF fieldBox = field->mapRectToItem(screen, QRectF(0, 0, field->width(), field->height()));
        QVERIFY(onScreen.contains(fieldBox));
        // The placeholder fits inside the field, and the countries list starts below it.
        const QFontMetricsF metrics(field->property("font").value<QFont>());
        // Padding is taken off both sides, as the text has only the width between them.
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("Search sites")) < field->width() - 2 * field->property("padding").toReal());
        // Only the top edge of the list matters here, so a rectangle of one by one at its origin
        // is enough to map.
        QVERIFY(countries->mapRectToItem(screen, QRectF(0, 0, 1, 1)).top() >= fieldBox.bottom());
        // The search field must not squeeze the list away: it has to keep more than the field's
        // own height.
        QVERIFY(countries->height() > fieldBox.height());
    }
};

int main(int argc, char **argv)
{
    // Made before the application and, since locals are destroyed in reverse order, gone only
    // after it, so it spans each test function and the teardown.
    TestHome home;
    QGuiApplication app(argc, argv);
    TestSiteSearchScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sitesearchscreen.moc"
