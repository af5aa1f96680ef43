// The layout set each browsing screen picks from the display profile, and the values it takes.
#include "views/CountriesController.h"
#include "views/ExtraInfoController.h"
#include "views/LatestInfoController.h"
#include "views/SitesController.h"

#include <QtTest>

class TestScreenLayouts : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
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
    QTest::newRow("320 dpi on a tablet") << 320.0 << "tablet" << 1.0 << 70 << s320 << 1.0 << 1.0 << 1.0 << 1.0;
    QTest::newRow("240 dpi on a phone") << 240.0 << "mobile" << 0.75 << 50 << s240 << 0.7 << 0.5 << 0.75 << 1.0;
    QTest::newRow("240 dpi on a playbook") << 240.0 << "playbook" << 0.75 << 50 << s240 << 0.7 << 0.5 << 0.75 << 1.0;
    // Other DPI: by device class; only Countries lays a playbook out as a phone.
    QTest::newRow("160 dpi tablet") << 160.0 << "tablet" << 1.0 << 80 << s320 << 1.0 << 1.0 << 1.0 << 1.0;
    QTest::newRow("160 dpi playbook") << 160.0 << "playbook" << 0.5 << 32 << s320 << 1.0 << 1.0 << 1.0 << 1.0;
    QTest::newRow("160 dpi phone") << 160.0 << "mobile" << 0.5 << 32 << s240 << 0.5 << 0.5 << 0.5 << 0.5;
    // Only the exact values count.
    QTest::newRow("320.5 dpi phone is a phone") << 320.5 << "mobile" << 0.5 << 32 << s240 << 0.5 << 0.5 << 0.5 << 0.5;
    QTest::newRow("239 dpi tablet is a tablet") << 239.0 << "tablet" << 1.0 << 80 << s320 << 1.0 << 1.0 << 1.0 << 1.0;
    QTest::newRow("unknown device class is a phone") << 160.0 << "" << 0.5 << 32 << s240 << 0.5 << 0.5 << 0.5 << 0.5;
}

template <class C>
static void setUp(C &controller, double appDPI, const QString &device)
{
    controller.setAppDPI(appDPI);
    controller.setDevice(device);
    controller.setupLayout();
}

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

QTEST_GUILESS_MAIN(TestScreenLayouts)
#include "tst_screenlayouts.moc"
