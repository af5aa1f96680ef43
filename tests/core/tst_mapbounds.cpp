// Where a position lands on a map picture: the projection read from the bounds file beside
// the picture, checked against pixels that d3-geo (the library that drew the shipped maps)
// gives for the same positions, and the files that must give no pins.
#include "model/MapBounds.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

using model::MapBounds;

namespace {

QByteArray shippedBounds(const char *name)
{
    QFile file(QStringLiteral(TARVELO_TEST_DATA "/../../app/assets/maps/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("shipped bounds file %s is missing", name);
    return file.readAll();
}

// An 800 x 400 plate carrée picture of 10° W to 10° E, 30° N to 40° N.
const QByteArray plateCarree = R"({"projection": "equirectangular", "width": 800, "height": 400,
    "west": -10, "south": 30, "east": 10, "north": 40})";

} // namespace

class TestMapBounds : public QObject
{
    Q_OBJECT

private slots:
    void placing_data();
    void placing();
    void reading_data();
    void reading();
    void files_data();
    void files();
};

void TestMapBounds::placing_data()
{
    QTest::addColumn<QByteArray>("bounds");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<QPointF>("pixel");

    const QByteArray &pc = plateCarree;
    QTest::newRow("plate carree: north-west corner is the top left pixel") << pc << 40.0 << -10.0 << true << QPointF(0, 0);
    QTest::newRow("plate carree: north-east corner is the top right pixel") << pc << 40.0 << 10.0 << true << QPointF(800, 0);
    QTest::newRow("plate carree: south-west corner is the bottom left pixel") << pc << 30.0 << -10.0 << true << QPointF(0, 400);
    QTest::newRow("plate carree: south-east corner is the bottom right pixel") << pc << 30.0 << 10.0 << true << QPointF(800, 400);
    QTest::newRow("plate carree: centre of the area is the centre pixel") << pc << 35.0 << 0.0 << true << QPointF(400, 200);
    QTest::newRow("plate carree: just west of the picture") << pc << 35.0 << -10.001 << false << QPointF();
    QTest::newRow("plate carree: just north of the picture") << pc << 40.001 << 0.0 << false << QPointF();
    QTest::newRow("plate carree: latitude not a number") << pc << std::numeric_limits<double>::quiet_NaN() << 0.0 << false << QPointF();
    QTest::newRow("plate carree: longitude infinite") << pc << 35.0 << std::numeric_limits<double>::infinity() << false << QPointF();

    // The shipped maps: Lambert azimuthal equal-area, pixels from d3-geo's own projection.
    const QByteArray spain = shippedBounds("spain.json");
    QTest::newRow("Spain: centre of the area is the projection's centre") << spain << 39.8 << -2.6 << true << QPointF(640, 711.623624);
    QTest::newRow("Spain: north-west corner") << spain << 43.9 << -9.8 << true << QPointF(140.526947, 296.076944);
    QTest::newRow("Spain: north-east corner") << spain << 43.9 << 4.6 << true << QPointF(1139.473053, 296.076944);
    QTest::newRow("Spain: south-west corner") << spain << 35.7 << -9.8 << true << QPointF(77, 1084.437102);
    QTest::newRow("Spain: south-east corner") << spain << 35.7 << 4.6 << true << QPointF(1203, 1084.437102);
    // Parallels are curves: the middle of the north edge is 20 px lower than its ends, and
    // the middle of the west edge is not halfway between its corners.
    QTest::newRow("Spain: middle of the north edge sags below its corners") << spain << 43.9 << -2.6 << true << QPointF(640, 316.624191);
    QTest::newRow("Spain: middle of the west edge") << spain << 39.8 << -9.8 << true << QPointF(107.742724, 690.188405);
    QTest::newRow("Spain: Donana") << spain << 37.0 << -6.44 << true << QPointF(344.512367, 975.162395);
    QTest::newRow("Spain: Ebro Delta") << spain << 40.70 << 0.75 << true << QPointF(884.664114, 620.297494);
    QTest::newRow("Spain: the Canary Islands lie outside the area") << spain << 28.3 << -16.5 << false << QPointF();
    QTest::newRow("Spain: Nairobi is far outside") << spain << -1.29 << 36.82 << false << QPointF();
    QTest::newRow("Kenya: Nairobi south of the equator") << shippedBounds("kenya.json") << -1.29 << 36.82 << true << QPointF(533.225021, 840.557841);
    QTest::newRow("Australia: Canberra in the east") << shippedBounds("australia.json") << -35.28 << 149.13 << true << QPointF(997.658169, 930.622370);

    // An area drawn larger than its picture: its corners fall off the picture.
    QByteArray zoomed = spain;
    zoomed.replace("\"scale\": 5521.129224723152", "\"scale\": 11042.258449446304");
    QTest::newRow("area wider than its picture: a corner off the picture") << zoomed << 43.9 << -9.8 << false << QPointF();
    QTest::newRow("area wider than its picture: the centre still shows") << zoomed << 39.8 << -2.6 << true << QPointF(640, 711.623624);
}

void TestMapBounds::placing()
{
    QFETCH(QByteArray, bounds);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(bool, pinned);
    QFETCH(QPointF, pixel);

    const std::optional<MapBounds> map = MapBounds::fromJson(bounds);
    QVERIFY(map);
    const std::optional<QPointF> point = map->toPicture(latitude, longitude);
    QCOMPARE(point.has_value(), pinned);
    if (!point)
        return;
    QVERIFY2(std::abs(point->x() - pixel.x()) < 1e-4 && std::abs(point->y() - pixel.y()) < 1e-4,
             qPrintable(QStringLiteral("got %1, %2").arg(point->x(), 0, 'f', 6).arg(point->y(), 0, 'f', 6)));
}

void TestMapBounds::reading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");

    QTest::newRow("complete plate carree file") << plateCarree << true;
    QTest::newRow("shipped azimuthal file") << shippedBounds("poland.json") << true;
    QTest::newRow("empty text") << QByteArray() << false;
    QTest::newRow("not JSON") << QByteArray("west=-10") << false;
    QTest::newRow("an array") << QByteArray("[-10, 30, 10, 40]") << false;
    QTest::newRow("cut off half way") << plateCarree.left(60) << false;

    auto with = [](const char *from, const char *to) {
        QByteArray json = plateCarree;
        return json.replace(from, to);
    };
    QTest::newRow("no projection") << with(R"("projection": "equirectangular",)", "") << false;
    QTest::newRow("a projection it does not know") << with("equirectangular", "mercator") << false;
    QTest::newRow("no width") << with(R"("width": 800,)", "") << false;
    QTest::newRow("zero height") << with(R"("height": 400)", R"("height": 0)") << false;
    QTest::newRow("negative width") << with(R"("width": 800)", R"("width": -800)") << false;
    QTest::newRow("an edge written as text") << with(R"("west": -10)", R"("west": "-10")") << false;
    QTest::newRow("an edge that is null") << with(R"("north": 40)", R"("north": null)") << false;
    QTest::newRow("west equal to east") << with(R"("east": 10)", R"("east": -10)") << false;
    QTest::newRow("south above north") << with(R"("south": 30)", R"("south": 50)") << false;
    QTest::newRow("north past the pole") << with(R"("north": 40)", R"("north": 91)") << false;
    QTest::newRow("east past the antimeridian") << with(R"("east": 10)", R"("east": 181)") << false;
    QTest::newRow("an edge too large for a number") << with(R"("east": 10)", R"("east": 1e999)") << false;

    const QByteArray spain = shippedBounds("spain.json");
    auto spainWith = [&spain](const char *from, const char *to) {
        QByteArray json = spain;
        return json.replace(from, to);
    };
    QTest::newRow("azimuthal without scale") << spainWith(R"("scale": 5521.129224723152,)", "") << false;
    QTest::newRow("azimuthal with zero scale") << spainWith("\"scale\": 5521.129224723152", "\"scale\": 0") << false;
    QTest::newRow("azimuthal without the centre's pixel") << spainWith(R"("x": 640,)", "") << false;
    QTest::newRow("azimuthal centre off the globe") << spainWith(R"("latitude": 39.8)", R"("latitude": 139.8)") << false;
    QTest::newRow("azimuthal centre not an object") << spainWith(R"("centre": {)", R"("centre": 1, "c": {)") << false;
}

void TestMapBounds::reading()
{
    QFETCH(QByteArray, json);
    QTEST(MapBounds::fromJson(json).has_value(), "valid");
}

void TestMapBounds::files_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // written unless null
    QTest::addColumn<bool>("valid");

    QTest::newRow("a good file") << "map.json" << plateCarree << true;
    QTest::newRow("no file") << "map.json" << QByteArray() << false;
    QTest::newRow("a folder of that name") << "folder" << QByteArray() << false;
    QTest::newRow("a valid file padded past any bounds file's size") << "map.json"
                                                                    << plateCarree + QByteArray(70 * 1024, ' ') << false;
    QTest::newRow("a binary file") << "map.json" << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << false;
}

void TestMapBounds::files()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (name == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(name));
    } else if (!content.isNull()) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QTEST(MapBounds::readFile(dir.filePath(name)).has_value(), "valid");
}

QTEST_GUILESS_MAIN(TestMapBounds)

#include "tst_mapbounds.moc"
