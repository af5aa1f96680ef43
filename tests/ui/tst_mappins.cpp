// The pins of the Maps screen without a window: which sites get one, the bounds files that give
// none, where a pin is on the screen through zoom and pan, and what choosing one remembers.
#include "views/MapPinsModel.h"
#include "views/MapsController.h"
#include "ui/UiFixture.h"
#include "core/TestHome.h"
#include "model/proxy/CurrentProxy.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace uifixture;
using model::proxy::CountriesProxy;
using model::proxy::CurrentProxy;

namespace {

// Checks the way from a site's latitude and longitude to a pin on the screen and back to the
// chosen site. MapPinsModel is tried by itself for which sites get a pin; the other tests drive a
// MapsController by hand through setRecord(), the screen's size, screenActivated() and
// pictureLoaded(), as no window does it. The country tree put in place by store() and the
// positions in CurrentProxy are shared state: the record comes from that tree, and choosing a pin
// writes the positions that another screen reads.
SitesPtr placed(const char *name, std::optional<double> latitude, std::optional<double> longitude)
{
    SitesPtr s = site(QString::fromUtf8(name), Text());
    s->setLatitude(latitude);
    s->setLongitude(longitude);
    return s;
}

// Reads the bounds from the application's own resources, so the rows are judged by the area of the
// real map.
std::optional<model::MapBounds> spainBounds()
{
    return model::MapBounds::readFile(QStringLiteral(":/Tarvelo/assets/maps/spain.json"));
}

QStringList names(const views::MapPinsModel &pins)
{
    QStringList out;
    for (int row = 0; row < pins.rowCount(); ++row)
        out << pins.index(row).data(views::MapPinsModel::SiteRole).toString();
    return out;
}

// Gives for each pin the site's position in the country's list, which is not the pin's row once a
// site has been skipped: with an unplaced site first, the pin in row 0 has index 1.
QList<int> siteIndexes(const views::MapPinsModel &pins)
{
    QList<int> out;
    for (int row = 0; row < pins.rowCount(); ++row)
        out << pins.index(row).data(views::MapPinsModel::SiteIndexRole).toInt();
    return out;
}

} // namespace

// Lets a list of sites be a column of the data table.
Q_DECLARE_METATYPE(std::vector<SitesPtr>)

class TestMapPins : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void whichSites_data();
    void whichSites();
    void boundsFiles_data();
    void boundsFiles();
    void followsZoomAndPan_data();
    void followsZoomAndPan();
    void choosing();
    void refreshedTree();
};

// The positions are static and outlast a test. Starting from 0 makes the 1 that choosing() and
// refreshedTree() expect a sign that something was written.
void TestMapPins::init()
{
    CurrentProxy::setCountryIndex(0);
    CurrentProxy::setSiteIndex(0);
}

void TestMapPins::whichSites_data()
{
    QTest::addColumn<std::vector<SitesPtr>>("sites");
    QTest::addColumn<bool>("withBounds");
    QTest::addColumn<QStringList>("pinned");
    QTest::addColumn<QList<int>>("positions");

    const SitesPtr donana = placed("Do\u00f1ana", 37.0, -6.44);
    const SitesPtr ebro = placed("Ebro Delta", 40.70, 0.75);
    QTest::newRow("every site with a position, in list order")
        << std::vector<SitesPtr>{donana, ebro} << true << QStringList{"Do\u00f1ana", "Ebro Delta"} << QList<int>{0, 1};
    // The one pin has position 1, not 0, because the skipped site still counts in the list.
    // Choosing a pin relies on this number to find the site.
    QTest::newRow("a site without a position is skipped, later ones keep their list position")
        << std::vector<SitesPtr>{placed("Monfrag\u00fce", std::nullopt, std::nullopt), ebro} << true
        << QStringList{"Ebro Delta"} << QList<int>{1};
    QTest::newRow("a latitude without a longitude is no position")
        << std::vector<SitesPtr>{placed("Half", 39.0, std::nullopt), placed("Other half", std::nullopt, -3.0)} << true
        << QStringList{} << QList<int>{};
    // Teide has a valid position that the map of Spain does not cover. It is left out like a site
    // without a position, and the site after it keeps position 1.
    QTest::newRow("a site outside the map's area")
        << std::vector<SitesPtr>{placed("Teide", 28.27, -16.64), donana} << true << QStringList{"Do\u00f1ana"} << QList<int>{1};
    // A latitude goes no further than 90 degrees either way, so 400 must give no pin.
    QTest::newRow("a position that is no place on Earth")
        << std::vector<SitesPtr>{placed("Nowhere", 400.0, -3.0)} << true << QStringList{} << QList<int>{};
    QTest::newRow("a map without bounds has no pins")
        << std::vector<SitesPtr>{donana, ebro} << false << QStringList{} << QList<int>{};
    QTest::newRow("no sites") << std::vector<SitesPtr>{} << true << QStringList{} << QList<int>{};
}

void TestMapPins::whichSites()
{
    QFETCH(std::vector<SitesPtr>, sites);
    QFETCH(bool, withBounds);

    views::MapPinsModel pins;
    QAbstractItemModelTester tester(&pins, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Placed twice: a second placing replaces the first.
    pins.place(SitesList::create({placed("Before", 40.0, -4.0)}), spainBounds());
    // The fetched list is this function's own copy, so it can be moved from. The names checked
    // below must not include "Before", the site of the first placing.
    pins.place(SitesList::create(std::move(sites)), withBounds ? spainBounds() : std::nullopt);
    QTEST(names(pins), "pinned");
    QTEST(siteIndexes(pins), "positions");
    QCOMPARE(pins.count(), pins.rowCount());
}

void TestMapPins::boundsFiles_data()
{
    QTest::addColumn<QByteArray>("bounds"); // null: no file
    QTest::addColumn<int>("pins");

    QFile spain(QStringLiteral(":/Tarvelo/assets/maps/spain.json"));
    QVERIFY(spain.open(QIODevice::ReadOnly));
    const QByteArray good = spain.readAll();
    QTest::newRow("bounds file beside the picture") << good << 2;
    // A null array and an empty one are different cases here: fillMapsFolder() writes no file for
    // the first and a file of zero bytes for the next row.
    QTest::newRow("no bounds file") << QByteArray() << 0;
    QTest::newRow("empty bounds file") << QByteArray("") << 0;
    // Half of the text is no complete JSON document, so no part of it may be used for pins.
    QTest::newRow("bounds file cut short") << good.left(good.size() / 2) << 0;
    QTest::newRow("bounds file of an unknown projection")
        << QByteArray(good).replace("azimuthal-equal-area", "web-mercator") << 0;
}

// Puts the picture in the folder every time and the bounds file only when the bounds are not null.
static void fillMapsFolder(const QString &folder, const QByteArray &bounds)
{
    QFile picture(QStringLiteral(":/Tarvelo/assets/maps/spain.png"));
    QVERIFY(picture.copy(folder + QStringLiteral("/spain.png")));
    if (!bounds.isNull()) {
        QFile file(folder + QStringLiteral("/spain.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bounds);
    }
}

void TestMapPins::boundsFiles()
{
    QFETCH(QByteArray, bounds);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    fillMapsFolder(folder.path(), bounds);
    // A failing QVERIFY in the helper returns from the helper only, so this test has to stop
    // itself.
    if (QTest::currentTestFailed())
        return;
    store(tree({country("Spain", "spain.png",
                        {placed("Do\u00f1ana", 37.0, -6.44), placed("Ebro Delta", 40.70, 0.75)})}));

    views::MapsController c;
    c.setMapsFolder(QUrl::fromLocalFile(folder.path() + QLatin1Char('/')));
    c.setRecord(QVariant::fromValue(CountriesProxy::Countries()->at(0)));
    c.setScreenWidth(320);
    c.setScreenHeight(400);
    c.screenActivated();
    c.pictureLoaded();
    // The picture shows either way; only the pins depend on the bounds file.
    QVERIFY(c.imageVisible());
    QTEST(c.pins()->rowCount(), "pins");
}

// The square picture takes the shorter side of the area and is centred along the longer one. For
// 900 x 500 it is 500 wide, which leaves 400 across, so it starts at 200; for 400 x 600 it starts
// 100 down.
void TestMapPins::followsZoomAndPan_data()
{
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<QRectF>("drawn"); // where the square picture is drawn before any zoom

    QTest::newRow("tall area: the picture fills the width, centred down it")
        << QSizeF(400, 600) << QRectF(0, 100, 400, 400);
    QTest::newRow("wide area: the picture fills the height, centred across it")
        << QSizeF(900, 500) << QRectF(200, 0, 500, 500);
    QTest::newRow("square area") << QSizeF(300, 300) << QRectF(0, 0, 300, 300);
}

void TestMapPins::followsZoomAndPan()
{
    QFETCH(QSizeF, area);
    QFETCH(QRectF, drawn);
    store(tree({country("Spain", "spain.png", {placed("Ebro Delta", 40.70, 0.75)})}));
    views::MapsController c;
    c.setRecord(QVariant::fromValue(CountriesProxy::Countries()->at(0)));
    c.setScreenWidth(area.width());
    c.setScreenHeight(area.height());
    c.screenActivated();
    c.pictureLoaded();
    QCOMPARE(c.pins()->rowCount(), 1);
    // A pin is kept in pixels of the picture, not of the screen, so it needs no change on a zoom
    // or pan; screenPoint() works out where it is now.
    const QPointF pixel = c.pins()->pinAt(0)->point;

    // The picture is 1280 pixels square, as the corner checks below show. Drawn 400 wide, one of
    // its pixels takes 0.3125 on the screen.
    const double fit = drawn.width() / 1280;
    const QPointF at(drawn.left() + fit * pixel.x(), drawn.top() + fit * pixel.y());
    QCOMPARE(c.screenPoint(pixel), at);
    QCOMPARE(c.screenPoint({0, 0}), drawn.topLeft());
    QCOMPARE(c.screenPoint({1280, 1280}), drawn.bottomRight());

    // Twice the size about the area's centre, then moved.
    const QPointF centre(area.width() / 2, area.height() / 2);
    c.zoom(2, 2);
    c.pan(30, -20);
    // A point's distance from the centre doubles, and the pan is then added unscaled.
    QCOMPARE(c.screenPoint(pixel), centre + 2 * (at - centre) + QPointF(30, -20));
    // A stretch across moves pins across only, about the re-centred picture.
    c.zoom(1.5, 1);
    // The middle of the picture is back at the centre of the area, so this zoom has dropped the
    // earlier pan of (30, -20).
    QCOMPARE(c.screenPoint({640, 640}), centre);
    // The factors multiply to 2 * 1.5 = 3 across, while the scale down stays 2. With the picture
    // drawn 400 wide, its right edge lies 3 * 400 / 2 = 600 from the centre.
    QCOMPARE(c.screenPoint({1280, 640}), centre + QPointF(3 * drawn.width() / 2, 0));
}

// The tree is laid out so that the numbers differ: Spain is country 1, and its only pin, in row 0,
// belongs to site 1. Taking the pin's row for the site's position would give Monfragüe.
void TestMapPins::choosing()
{
    store(tree({country("Kenya", "kenya.png", {placed("Lake Nakuru", -0.36, 36.09)}),
                country("Spain", "spain.png",
                        {placed("Monfrag\u00fce", std::nullopt, std::nullopt), placed("Ebro Delta", 40.70, 0.75)})}));
    CurrentProxy::setCountryIndex(1);
    views::MapsController c;
    QSignalSpy chosen(&c, &views::MapsController::siteChosen);
    c.setRecord(QVariant::fromValue(CountriesProxy::Countries()->at(1)));
    c.screenActivated();
    // The pins are there once the screen is activated, before any picture has loaded.
    QCOMPARE(c.pins()->rowCount(), 1);

    // One past the last pin and a negative number are ignored: no signal is sent.
    c.choosePin(1);
    c.choosePin(-1);
    QCOMPARE(chosen.size(), 0);

    c.choosePin(0);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).value<SitesPtr>(), CountriesProxy::Countries()->at(1)->sites()->at(1));
    // What choosing the row in the Sites list remembers: the Latest information screen reads there.
    QCOMPARE(CurrentProxy::CountryIndex(), 1);
    QCOMPARE(CurrentProxy::SiteIndex(), 1);
}

void TestMapPins::refreshedTree()
{
    store(tree({country("Spain", "spain.png", {placed("Ebro Delta", 40.70, 0.75)})}));
    views::MapsController c;
    c.setRecord(QVariant::fromValue(CountriesProxy::Countries()->at(0)));
    c.screenActivated();
    QCOMPARE(c.pins()->rowCount(), 1);

    // A refresh lands with a site added before it and the country moved down the list: the pins
    // follow the tree the Latest information screen will read.
    store(tree({country("Kenya", "kenya.png", {}),
                country("Spain", "spain.png", {placed("Do\u00f1ana", 37.0, -6.44), placed("Ebro Delta", 40.70, 0.75)})}));
    // Waits, since the pins need not have changed yet when store() returns.
    QTRY_COMPARE(c.pins()->rowCount(), 2);
    c.choosePin(1);
    // Spain was country 0 when the record was set. The index must be that of the new tree, or the
    // next screen would open Kenya.
    QCOMPARE(CurrentProxy::CountryIndex(), 1);
    QCOMPARE(CurrentProxy::SiteIndex(), 1);

    // A tree without the country: no pins to tap.
    store(tree({country("Kenya", "kenya.png", {})}));
    QTRY_COMPARE(c.pins()->rowCount(), 0);
}

// The TestHome is made first and so is destroyed last, after the application object.
int main(int argc, char **argv)
{
    TestHome home;
    QGuiApplication app(argc, argv);
    TestMapPins test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mappins.moc"
