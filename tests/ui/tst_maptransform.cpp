// Zoom and pan of the map picture: independent scales, re-centring on every zoom, no limits.
#include "views/MapTransform.h"

#include <QtTest>

namespace {
// One gesture: 'z' zoom by (a, b), 'p' pan by (a, b).
struct Step {
    // 'z' is a zoom; gestures() takes any other value as a pan.
    char kind;
    double a;
    double b;
};
} // namespace
Q_DECLARE_METATYPE(QList<Step>)

class TestMapTransform : public QObject
{
    Q_OBJECT

private slots:
    void gestures_data();
    void gestures();
    void loadKeepsZoom();
};

// Screen 320 x 400; the picture takes that size when it loads.
static constexpr double W = 320;
// Differs from W, so that a mix-up of the two axes changes the results.
static constexpr double H = 400;

// After a zoom the offset is half the screen less half the scaled picture: doubling gives x = 160
// - 2 * 160 = -160 and y = 200 - 2 * 200 = -200. Pans made after the last zoom are added to that.
void TestMapTransform::gestures_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<double>("scaleX");
    QTest::addColumn<double>("scaleY");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");

    QTest::newRow("no gesture") << QList<Step>{} << 1.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("pinch doubling: centred at twice the size")
        << QList<Step>{{'z', 2, 2}} << 2.0 << 2.0 << -160.0 << -200.0;
    QTest::newRow("pinch after panning: centred again, panning discarded")
        << QList<Step>{{'p', 55, -17}, {'z', 2, 2}} << 2.0 << 2.0 << -160.0 << -200.0;
    QTest::newRow("two pinches of 2 give 4")
        << QList<Step>{{'z', 2, 2}, {'z', 2, 2}} << 4.0 << 4.0 << -480.0 << -600.0;
    QTest::newRow("then a pinch of 0.5 gives 2")
        << QList<Step>{{'z', 2, 2}, {'z', 2, 2}, {'z', 0.5, 0.5}} << 2.0 << 2.0 << -160.0 << -200.0;
    QTest::newRow("pan after zoom moves by exactly the offsets")
        << QList<Step>{{'z', 2, 2}, {'p', 30, -12.5}} << 2.0 << 2.0 << -130.0 << -212.5;
    QTest::newRow("pans add up") << QList<Step>{{'p', 10, 20}, {'p', -4, 5}} << 1.0 << 1.0 << 6.0 << 25.0;
    // Each axis is centred by its own scale: 160 - 3 * 160 = -320 across, but 200 - 0.5 * 200 =
    // 100 down.
    QTest::newRow("unequal factors stretch the picture")
        << QList<Step>{{'z', 3, 0.5}} << 3.0 << 0.5 << -320.0 << 100.0;
    // The scale becomes 0.01 * 0.01 = 0.0001, which puts the picture almost at the centre point:
    // 160 - 0.016 = 159.984.
    QTest::newRow("no lower limit") << QList<Step>{{'z', 0.01, 0.01}, {'z', 0.01, 0.01}} << 0.0001 << 0.0001
                                    << 159.984 << 199.98;
    QTest::newRow("no upper limit") << QList<Step>{{'z', 1000, 1000}, {'z', 100, 100}} << 1e5 << 1e5
                                    << 160.0 - 1e5 * 160 << 200.0 - 1e5 * 200;
    QTest::newRow("panned entirely off the screen") << QList<Step>{{'p', 5000, -5000}} << 1.0 << 1.0 << 5000.0
                                                    << -5000.0;
    // One bad factor drops the whole gesture, so the 1 beside it does not re-centre anything
    // either.
    QTest::newRow("a zero factor is no gesture") << QList<Step>{{'z', 2, 2}, {'z', 0, 1}} << 2.0 << 2.0 << -160.0
                                                 << -200.0;
    QTest::newRow("a negative factor is no gesture")
        << QList<Step>{{'z', -1, -1}} << 1.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("a non-finite factor is no gesture")
        << QList<Step>{{'z', qInf(), 1}, {'z', qQNaN(), 1}} << 1.0 << 1.0 << 0.0 << 0.0;
    // The finite 3 and 1 are not applied: a pan counts on both axes or not at all.
    QTest::newRow("a non-finite offset is no gesture")
        << QList<Step>{{'p', qQNaN(), 3}, {'p', 1, qInf()}} << 1.0 << 1.0 << 0.0 << 0.0;
}

void TestMapTransform::gestures()
{
    QFETCH(QList<Step>, steps);

    views::MapTransform t;
    // The size has to be known before the first gesture, because centring is worked out from it.
    t.pictureLoaded(W, H);
    for (const Step &s : steps) {
        if (s.kind == 'z')
            t.zoom(s.a, s.b);
        else
            t.pan(s.a, s.b);
    }
    QTEST(t.scaleX(), "scaleX");
    QTEST(t.scaleY(), "scaleY");
    QTEST(t.x(), "x");
    QTEST(t.y(), "y");
    // Zooming changes only the scales; the width and height stay those of the load.
    QCOMPARE(t.width(), W);
    QCOMPARE(t.height(), H);
}

// Re-centring uses the screen's current size and the picture's size from its load.
void TestMapTransform::loadKeepsZoom()
{
    views::MapTransform t;
    t.pictureLoaded(W, H);
    t.zoom(2, 2);
    t.pictureLoaded(400, 300); // shown again on a resized screen
    QCOMPARE(t.scaleX(), 2.0);
    QCOMPARE(t.width(), 400.0);
    // The screen is now wider than the picture, so the checks below can tell which of the two
    // sizes is used where.
    t.setScreenSize(500, 300);
    // Factors of 1 leave the scale at 2 but still centre again: x = 250 - 400 = -150 and y = 150 -
    // 300 = -150.
    t.zoom(1, 1);
    QCOMPARE(t.x(), 250.0 - 2 * 400 / 2.0);
    QCOMPARE(t.y(), 150.0 - 2 * 300 / 2.0);
}

// The transform is plain arithmetic, so the tests run without an application object.
QTEST_APPLESS_MAIN(TestMapTransform)
#include "tst_maptransform.moc"
