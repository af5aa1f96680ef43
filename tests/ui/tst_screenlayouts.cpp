// The layout set each browsing screen picks from the display profile, and the values it takes.
#include "core/TestHome.h"
#include "ui/ScreenHarness.h"
#include "ui/UiFixture.h"
#include "views/CountriesController.h"
#include "views/ExtraInfoController.h"
#include "views/LatestInfoController.h"
#include "views/SitesController.h"

#include <QGuiApplication>
#include <QtTest>

// Checks the browsing screens' layouts at two levels. choice() feeds a DPI and a device class
// straight to four controllers and compares the values they settle on with a table.
// positionControlsFit() opens the real Countries and AddSite screens in a harness window and
// compares the rectangles of their controls. Both run once per table row, and the second needs the
// sample data stored before its screens open.
class TestScreenLayouts : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void positionControlsFit_data();
    void positionControlsFit();
};

void TestScreenLayouts::choice_data()
{
    QTest::addColumn<double>("appDPI");
    QTest::addColumn<QString>("device");
    QTest::addColumn<double>("countriesScaler");
    QTest::addColumn<int>("countriesTitle");
    QTest::addColumn<QString>("sitesSkin");
    QTest::addColumn<double>("sitesScaler");
    QTest::addColumn<double>("latestScaler");
    QTest::addColumn<double>("latestBtnScale");
    QTest::addColumn<double>("extraScaler");

    const QString s320 = QStringLiteral("AddSiteBtn320Skin");
    const QString s240 = QStringLiteral("AddSiteBtn240Skin");
    // DPI wins over the device class.
    QTest::newRow("320 dpi on a phone") << 320.0 << "mobile" << 1.0 << 70 << s320 << 1.0 << 1.0 << 1.0 << 1.0;
    // Same expectations as the phone row above, which shows that the device class has no say at
    // 320 dpi.
    QTest::newRow("320 dpi on a tablet") << 320.0 << "tablet" << 1.0 << 70 << s320 << 1.0 << 1.0 << 1.0 << 1.0;
    QTest::newRow("240 dpi on a phone") << 240.0 << "mobile" << 0.75 << 50 << s240 << 0.7 << 0.5 << 0.75 << 1.0;
    QTest::newRow("240 dpi on a playbook") << 240.0 << "playbook" << 0.75 << 50 << s240 << 0.7 << 0.5 << 0.75 << 1.0;
    // Other DPI: by device class; only Countries lays a playbook out as a phone.
    QTest::newRow("160 dpi tablet") << 160.0 << "tablet" << 1.0 << 80 << s320 << 1.0 << 1.0 << 1.0 << 1.0;
    // Countries takes 0.5 and 32, as in the phone row below, while the other three screens keep
    // the tablet row's values.
    QTest::newRow("160 dpi playbook") << 160.0 << "playbook" << 0.5 << 32 << s320 << 1.0 << 1.0 << 1.0 << 1.0;
    QTest::newRow("160 dpi phone") << 160.0 << "mobile" << 0.5 << 32 << s240 << 0.5 << 0.5 << 0.5 << 0.5;
    // Only the exact values count.
    QTest::newRow("320.5 dpi phone is a phone") << 320.5 << "mobile" << 0.5 << 32 << s240 << 0.5 << 0.5 << 0.5 << 0.5;
    // One below 240 is not rounded to it: Countries stays at the tablet's 1.0 and 80 instead of
    // 0.75 and 50.
    QTest::newRow("239 dpi tablet is a tablet") << 239.0 << "tablet" << 1.0 << 80 << s320 << 1.0 << 1.0 << 1.0 << 1.0;
    QTest::newRow("unknown device class is a phone") << 160.0 << "" << 0.5 << 32 << s240 << 0.5 << 0.5 << 0.5 << 0.5;
}

// A template, so it takes any controller with these three methods. setupLayout() goes last because
// the layout has to be picked from the DPI and device just set.
template <class C>
static void setUp(C &controller, double appDPI, const QString &device)
{
    controller.setAppDPI(appDPI);
    controller.setDevice(device);
    controller.setupLayout();
}

// Each screen gets a fresh controller in each row, so no layout carries over from an earlier
// choice. A failed QTEST returns at once, leaving the later controllers unchecked for that row.
void TestScreenLayouts::choice()
{
    QFETCH(double, appDPI);
    QFETCH(QString, device);

    views::CountriesController countries;
    setUp(countries, appDPI, device);
    QTEST(countries.itemScaler(), "countriesScaler");
    QTEST(countries.titleSize(), "countriesTitle");

    views::SitesController sites;
    setUp(sites, appDPI, device);
    QTEST(sites.addSiteSkin(), "sitesSkin");
    QTEST(sites.itemScaler(), "sitesScaler");

    views::LatestInfoController latest;
    setUp(latest, appDPI, device);
    QTEST(latest.itemScaler(), "latestScaler");
    QTEST(latest.btnScale(), "latestBtnScale");

    views::ExtraInfoController extra;
    setUp(extra, appDPI, device);
    QTEST(extra.itemScaler(), "extraScaler");
}

// Only the DPI and window size reach the harness, through profileFacts(); the device named in a
// row's title is just a label.
void TestScreenLayouts::positionControlsFit_data()
{
    QTest::addColumn<double>("appDPI");
    QTest::addColumn<QSize>("size");
    QTest::newRow("phone at 160 dpi, 320 wide") << 160.0 << QSize(320, 480);
    QTest::newRow("phone at 240 dpi") << 240.0 << QSize(480, 800);
    QTest::newRow("phone at 320 dpi") << 320.0 << QSize(640, 960);
    QTest::newRow("tablet at 160 dpi") << 160.0 << QSize(768, 1024);
    QTest::newRow("playbook") << 160.0 << QSize(600, 1024);
}

// The position controls fit the title board and the form in every profile: the Near me button
// and its Back clear of the title, the Use my position button inside the form.
void TestScreenLayouts::positionControlsFit()
{
    QFETCH(double, appDPI);
    QFETCH(QSize, size);
    // Stored before any screen opens: Countries lists this data, and the form below is opened with
    // its first country.
    uifixture::store(uifixture::sample());
    ScreenHarness harness(profileFacts(appDPI, size));
    QVERIFY(QTest::qWaitForWindowExposed(harness.window()));
    // Moves an item's corner into scene coordinates, so that items with different parents can be
    // compared with each other and with the window, whose rectangle starts at 0,0.
    const auto rect = [](QQuickItem *item) {
        return QRectF(item->mapToScene(QPointF(0, 0)), QSizeF(item->width(), item->height()));
    };
    const QRectF window(QPointF(0, 0), QSizeF(size));

    QQuickItem *countries = harness.open(QStringLiteral("Countries"));
    QQuickItem *title = ScreenHarness::item(countries, QStringLiteral("titleText"));
    QQuickItem *nearMe = ScreenHarness::item(countries, QStringLiteral("nearMeButton"));
    // Touching the window's edge still counts as inside, but a button with no width or height
    // fails, since contains() is false for an empty rectangle.
    QVERIFY(window.contains(rect(nearMe)));
    QVERIFY2(!rect(nearMe).intersects(rect(title)), "the Near me button covers the title");
    // Emits the signal directly, without a mouse or touch event. The result is not checked here;
    // if nothing happens, the wait for Back to become visible fails.
    QMetaObject::invokeMethod(nearMe, "clicked");
    QQuickItem *back = ScreenHarness::item(countries, QStringLiteral("nearMeBackButton"));
    QTRY_VERIFY(back->isVisible());
    QVERIFY(window.contains(rect(back)));
    QVERIFY2(!rect(back).intersects(rect(title)), "Back covers the Near me title");

    QQuickItem *form = harness.open(QStringLiteral("AddSite"), QVariant::fromValue(model::proxy::CountriesProxy::Countries()->at(0)));
    QQuickItem *content = ScreenHarness::item(form, QStringLiteral("formContent"));
    QQuickItem *use = ScreenHarness::item(form, QStringLiteral("usePositionButton"));
    // The column lays its fields out at the next polish.
    QTRY_VERIFY(rect(content).contains(rect(use)));
    // Checked last, so that it covers warnings from both screens.
    QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warnings().join('\n')));
}

// The screens' QML runs in a home of the test's own, so nothing touches the user's store.
int main(int argc, char **argv)
{
    // Declared first, so it is set up before the application object and, as locals are destroyed
    // in reverse order, outlives it.
    TestHome home;
    QGuiApplication app(argc, argv);
    TestScreenLayouts test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_screenlayouts.moc"
