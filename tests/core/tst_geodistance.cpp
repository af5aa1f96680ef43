// Great-circle distances between places and how a distance reads on the screen.
#include "model/GeoText.h"
#include "model/GreatCircle.h"

#include <QTest>

using model::GeoPoint;
using model::GeoText;
using model::GreatCircle;

// Each test is a table of cases and a short check: distances against known arcs of a sphere, then
// the wording of distances and positions, then the limits of a valid point. The expected lengths
// follow from one radius, 6371.0088 km, so changing it means recalculating them.
class TestGeoDistance : public QObject
{
    Q_OBJECT

private slots:
    void distance_data()
    {
        QTest::addColumn<GeoPoint>("from");
        QTest::addColumn<GeoPoint>("to");
        QTest::addColumn<double>("km");
        QTest::addColumn<double>("tolerance");
        // Half a great circle, the largest distance possible. Divided by 180 it gives the 111.195
        // km per degree used below.
        constexpr double halfCircumference = 20015.114; // pi * 6371.0088
        // Tolerance 0 demands an exact zero, with no rounding residue.
        QTest::newRow("the same point") << GeoPoint{40.70, 0.75} << GeoPoint{40.70, 0.75} << 0.0 << 0.0;
        QTest::newRow("Ebro Delta to Donana") << GeoPoint{40.70, 0.75} << GeoPoint{37.0, -6.44} << 745.887 << 0.001;
        QTest::newRow("one degree along the equator") << GeoPoint{0, 0} << GeoPoint{0, 1} << 111.195 << 0.001;
        // The longitudes differ by 359.8 degrees as plain numbers but by 0.2 on the globe: 0.2 *
        // 111.195 = 22.239 km.
        QTest::newRow("across the antimeridian is near") << GeoPoint{0, 179.9} << GeoPoint{0, -179.9} << 22.239 << 0.001;
        QTest::newRow("pole to pole") << GeoPoint{90, 0} << GeoPoint{-90, 0} << halfCircumference << 0.001;
        // The cosine of 90 degrees is not exactly zero in floating point, so a tiny residue is
        // allowed.
        QTest::newRow("longitude means nothing at the pole") << GeoPoint{90, 0} << GeoPoint{90, 123} << 0.0 << 1e-9;
        QTest::newRow("antipodes on the equator") << GeoPoint{0, 0} << GeoPoint{0, 180} << halfCircumference << 0.001;
        // The antipode flips the sign of the latitude and moves the longitude by 180: 0.75 - 180 =
        // -179.25.
        QTest::newRow("antipodes off the equator") << GeoPoint{40.70, 0.75} << GeoPoint{-40.70, -179.25}
                                                   << halfCircumference << 0.001;
        // 0.00009 degrees of latitude * 111.195 km is about 0.0100 km. A formula that loses digits
        // at small angles would show it here.
        QTest::newRow("ten metres apart") << GeoPoint{51.5, -0.12} << GeoPoint{51.50009, -0.12} << 0.0100 << 0.0001;
    }
    void distance()
    {
        QFETCH(GeoPoint, from);
        QFETCH(GeoPoint, to);
        QFETCH(double, km);
        QFETCH(double, tolerance);
        const double there = GreatCircle::distanceKm(from, to);
        const double back = GreatCircle::distanceKm(to, from);
        // At antipodes rounding can push the argument of an inverse sine or cosine just past 1,
        // which would give NaN.
        QVERIFY2(std::isfinite(there), "no rounding fault, not even at the antipodes");
        QVERIFY2(std::fabs(there - km) <= tolerance, qPrintable(QString::number(there, 'f', 6)));
        QCOMPARE(there, back);
    }

    void distanceText_data()
    {
        QTest::addColumn<double>("km");
        QTest::addColumn<QString>("text");
        QTest::newRow("the same point") << 0.0 << "0 m";
        QTest::newRow("a few metres round to ten") << 0.004 << "0 m";
        QTest::newRow("metres to the nearest ten") << 0.804 << "800 m";
        QTest::newRow("just under a kilometre") << 0.994 << "990 m";
        // The unit has to be chosen after rounding: 999.6 m rounds to 1000, which belongs to the
        // kilometre form.
        QTest::newRow("rounds up to a kilometre, never 1000 m") << 0.9996 << "1.0 km";
        QTest::newRow("kilometres to one decimal") << 2.44 << "2.4 km";
        // The same at the next step: 9.96 to one decimal is 10.0, so it already takes the form
        // without decimals.
        QTest::newRow("rounds up to ten, never 10.0 km") << 9.96 << "10 km";
        QTest::newRow("whole kilometres") << 12.4 << "12 km";
        // 1234.5 rounds up to 1235 before the comma is inserted.
        QTest::newRow("thousands grouped") << 1234.5 << "1,235 km";
        QTest::newRow("half the Earth") << 20015.1 << "20,015 km";
    }
    void distanceText()
    {
        QFETCH(double, km);
        QFETCH(QString, text);
        QCOMPARE(GeoText::distance(km), text);
    }

    void positionText_data()
    {
        QTest::addColumn<GeoPoint>("point");
        QTest::addColumn<QString>("text");
        QTest::newRow("four decimals, signs kept") << GeoPoint{37.12344, -6.43216} << "37.1234, -6.4322";
        // Formatting -0.00001 with four decimals would keep the minus sign, so the sign has to go
        // once the value rounds to zero.
        QTest::newRow("a tiny negative is zero, not -0.0000") << GeoPoint{-0.00001, 0.00004} << "0.0000, 0.0000";
        QTest::newRow("the limits") << GeoPoint{-90, 180} << "-90.0000, 180.0000";
    }
    void positionText()
    {
        QFETCH(GeoPoint, point);
        QFETCH(QString, text);
        QCOMPARE(GeoText::position(point), text);
    }

    void validity_data()
    {
        QTest::addColumn<GeoPoint>("point");
        QTest::addColumn<bool>("valid");
        QTest::newRow("a place") << GeoPoint{40.7, 0.75} << true;
        // The limits themselves belong to the valid range; the next two rows step just outside it.
        QTest::newRow("the poles and the antimeridian") << GeoPoint{-90, -180} << true;
        QTest::newRow("latitude past the pole") << GeoPoint{90.0001, 0} << false;
        QTest::newRow("longitude past the antimeridian") << GeoPoint{0, 180.5} << false;
        // Comparisons with NaN are false, so a check written as "too small or too large" would let
        // it through.
        QTest::newRow("not a number") << GeoPoint{std::nan(""), 0} << false;
        QTest::newRow("infinite") << GeoPoint{0, HUGE_VAL} << false;
    }
    void validity()
    {
        QFETCH(GeoPoint, point);
        QFETCH(bool, valid);
        QCOMPARE(point.isValid(), valid);
    }
};


QTEST_GUILESS_MAIN(TestGeoDistance)
#include "tst_geodistance.moc"
