// The Near me order: the stored tree's sites that have a position, nearest first, equal
// distances by name (letter case and accents aside), then by number.
#include "model/NearbySites.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

#include <QTest>

#include <cmath>
#include <limits>

using model::GeoPoint;
using model::NearbySites;
using namespace valueObjects;

namespace {
// One site of a test tree: its country's position, name, number and position (NaN: none).
struct Spot {
    int country;
    QString name;
    QString number;
    double latitude;
    double longitude;
};
constexpr double None = std::numeric_limits<double>::quiet_NaN();

CountryTree treeOf(const QList<Spot> &spots)
{
    std::vector<CountriesPtr> countries;
    for (const Spot &spot : spots) {
        while (int(countries.size()) <= spot.country) {
            countries.push_back(std::make_shared<Countries>());
            countries.back()->setSites(std::vector<SitesPtr>{});
        }
        auto site = std::make_shared<Sites>();
        site->setSite(Text(spot.name));
        site->setIndex(Text(spot.number));
        if (!std::isnan(spot.latitude))
            site->setLatitude(spot.latitude);
        if (!std::isnan(spot.longitude))
            site->setLongitude(spot.longitude);
        countries[std::size_t(spot.country)]->sites()->append(site);
    }
    return CountriesList::create(std::move(countries));
}
} // namespace

class TestNearbySites : public QObject
{
    Q_OBJECT

private slots:
    void order_data()
    {
        QTest::addColumn<GeoPoint>("from");
        QTest::addColumn<QList<Spot>>("spots");
        QTest::addColumn<QStringList>("names");
        const GeoPoint ebro{40.70, 0.75};
        QTest::newRow("nearest first, from every country")
            << ebro
            << QList<Spot>{{0, "Doñana", "1", 37.0, -6.44}, {0, "Ebro Delta", "2", 40.70, 0.75},
                           {1, "Camargue", "3", 43.50, 4.60}, {2, "Lake Nakuru", "4", -0.36, 36.09}}
            << QStringList{"Ebro Delta", "Camargue", "Doñana", "Lake Nakuru"};
        QTest::newRow("equal distances by name, letter case and accents aside")
            << GeoPoint{0, 0}
            << QList<Spot>{{0, "Zeta", "1", 0, 1}, {0, "águila", "2", 0, -1}, {1, "Bravo", "3", 1, 0}, {1, "bravo", "4", -1, 0}}
            << QStringList{"águila", "Bravo", "bravo", "Zeta"};
        QTest::newRow("across the antimeridian is nearer than the same side")
            << GeoPoint{0, 179.9} << QList<Spot>{{0, "Same side", "1", 0, 179.0}, {0, "Other side", "2", 0, -179.9}}
            << QStringList{"Other side", "Same side"};
        QTest::newRow("at the pole longitude counts for nothing")
            << GeoPoint{90, 0} << QList<Spot>{{0, "Two degrees off", "1", 88, 0}, {0, "One degree off", "2", 89, -170}}
            << QStringList{"One degree off", "Two degrees off"};
        QTest::newRow("the antipode comes last")
            << ebro << QList<Spot>{{0, "Antipode", "1", -40.70, -179.25}, {0, "Nakuru", "2", -0.36, 36.09}}
            << QStringList{"Nakuru", "Antipode"};
        QTest::newRow("no position, half of one, or no place: left out")
            << ebro
            << QList<Spot>{{0, "Unknown", "1", None, None}, {0, "Only north", "2", 40.0, None},
                           {0, "Past the pole", "3", 91.0, 0.0}, {0, "Past the antimeridian", "4", 0.0, 181.0},
                           {0, "Ebro Delta", "5", 40.70, 0.75}}
            << QStringList{"Ebro Delta"};
    }
    void order()
    {
        QFETCH(GeoPoint, from);
        QFETCH(QList<Spot>, spots);
        QFETCH(QStringList, names);
        const CountryTree tree = treeOf(spots);
        const std::vector<model::NearbySite> near = NearbySites::around(tree, from);
        QStringList got;
        double last = 0;
        for (const model::NearbySite &site : near) {
            got << site.record->site().toString();
            // Each row names where the tree holds it, for the screens that read the tree there.
            QCOMPARE(tree->at(std::size_t(site.countryPosition))->sites()->at(std::size_t(site.sitePosition)), site.record);
            QVERIFY(site.distanceKm >= last);
            last = site.distanceKm;
        }
        QCOMPARE(got, names);
    }

    void equalNamesByNumber()
    {
        const CountryTree tree = treeOf({{0, "Delta", "12", 0, 2}, {0, "Delta", "3", 0, -2}, {0, "Delta", "x", 2, 0}});
        QStringList numbers;
        for (const model::NearbySite &site : NearbySites::around(tree, GeoPoint{0, 0}))
            numbers << site.record->index().toString();
        QCOMPARE(numbers, (QStringList{"3", "12", "x"}));
    }

    void nothingToMeasure_data()
    {
        QTest::addColumn<CountryTree>("tree");
        QTest::addColumn<GeoPoint>("from");
        QTest::newRow("no tree") << CountryTree() << GeoPoint{40.7, 0.75};
        QTest::newRow("a country without its sites field") << CountriesList::create({std::make_shared<Countries>()})
                                                              << GeoPoint{40.7, 0.75};
        QTest::newRow("a user position that is no place") << treeOf({{0, "Ebro Delta", "1", 40.7, 0.75}})
                                                           << GeoPoint{std::nan(""), 0.75};
    }
    void nothingToMeasure()
    {
        QFETCH(CountryTree, tree);
        QFETCH(GeoPoint, from);
        QVERIFY(NearbySites::around(tree, from).empty());
    }

    void nameKey_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("accents") << "Doñana" << "Donana";
        QTest::newRow("letter case") << "EBRO DELTA" << "ebro delta";
        QTest::newRow("both, decomposed or not") << QString::fromUtf8("A\u0301guila") << "águila";
    }
    void nameKey()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QCOMPARE(NearbySites::nameKey(a), NearbySites::nameKey(b));
    }
};

QTEST_GUILESS_MAIN(TestNearbySites)
#include "tst_nearbysites.moc"
