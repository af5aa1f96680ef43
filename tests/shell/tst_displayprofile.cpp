#include "views/DisplayProfile.h"

#include <QTest>

using views::DisplayProfile;
using views::LayoutSet;
using views::RuntimeFacts;
using views::TabletRule;

class TestDisplayProfile : public QObject
{
    Q_OBJECT

private slots:
    void deviceClass_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("device");
        QTest::newRow("600x1024 is a playbook") << 600.0 << 1024.0 << "playbook";
        QTest::newRow("1024x600 is mobile") << 1024.0 << 600.0 << "mobile";
        QTest::newRow("height exactly 970 is mobile") << 800.0 << 970.0 << "mobile";
        QTest::newRow("height 971 is a tablet") << 300.0 << 971.0 << "tablet";
        QTest::newRow("height 971 and width 600 is a tablet") << 600.0 << 971.0 << "tablet";
        QTest::newRow("600x1025 is a tablet") << 600.0 << 1025.0 << "tablet";
        QTest::newRow("601x1024 is a tablet") << 601.0 << 1024.0 << "tablet";
        QTest::newRow("768x1024 is a tablet") << 768.0 << 1024.0 << "tablet";
        QTest::newRow("320x480 is mobile") << 320.0 << 480.0 << "mobile";
    }
    void deviceClass()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, device);
        QCOMPARE(DisplayProfile::deviceClass(width, height), device);
    }

    void densityDirectory_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("dir"); // null when unset
        QTest::newRow("1") << 1.0 << "../../assets/low-res/";
        QTest::newRow("1.5") << 1.5 << "../../assets/med-res/";
        QTest::newRow("2") << 2.0 << "../../assets/high-res/";
        QTest::newRow("1.25 unset") << 1.25 << QString();
        QTest::newRow("0.5 unset") << 0.5 << QString();
        QTest::newRow("3 unset") << 3.0 << QString();
    }
    void densityDirectory()
    {
        QFETCH(double, scale);
        QFETCH(QString, dir);
        const QString got = DisplayProfile::densityDirectory(scale);
        QCOMPARE(got.isNull(), dir.isNull());
        QCOMPARE(got, dir);
    }

    void computeFromFacts_data()
    {
        QTest::addColumn<double>("runtimeDpi");
        QTest::addColumn<double>("appDpi");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("device");
        QTest::newRow("phone at 160") << 160.0 << 160.0 << QSize(320, 480) << 1.0 << "../../assets/low-res/" << "mobile";
        QTest::newRow("app 240 on 160") << 160.0 << 240.0 << QSize(480, 800) << 1.5 << "../../assets/med-res/" << "mobile";
        QTest::newRow("app 320 on 160") << 160.0 << 320.0 << QSize(640, 960) << 2.0 << "../../assets/high-res/" << "mobile";
        QTest::newRow("app 200 on 160 leaves the folder unset") << 160.0 << 200.0 << QSize(600, 1024) << 1.25 << QString() << "playbook";
        QTest::newRow("app 160 on 320") << 320.0 << 160.0 << QSize(768, 1024) << 0.5 << QString() << "tablet";
    }
    void computeFromFacts()
    {
        QFETCH(double, runtimeDpi);
        QFETCH(double, appDpi);
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(QString, dir);
        QFETCH(QString, device);
        const DisplayProfile p = DisplayProfile::compute(RuntimeFacts{runtimeDpi, appDpi, size, "LNX 12"});
        QCOMPARE(p.curDensity(), runtimeDpi);
        QCOMPARE(p.appDPI(), appDpi);
        QCOMPARE(p.curScaleFactor(), scale);
        QCOMPARE(p.densityDependentDir().isNull(), dir.isNull());
        QCOMPARE(p.densityDependentDir(), dir);
        QCOMPARE(p.device(), device);
    }

    void backButtonManagement_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("managed");
        QTest::newRow("Android") << "AND 11,1,102,55" << false;
        QTest::newRow("AND only") << "AND" << false;
        QTest::newRow("AND elsewhere than at the start") << "LNX AND 1" << true;
        QTest::newRow("lower case and") << "and 11" << true;
        QTest::newRow("iOS") << "IOS 16" << true;
        QTest::newRow("empty") << "" << true;
    }
    void backButtonManagement()
    {
        QFETCH(QString, version);
        QFETCH(bool, managed);
        QCOMPARE(DisplayProfile::managesBackButton(version), managed);
    }

    // The layout set each screen picks: the same facts give different sets by the screen's rule.
    void layoutChoice_data()
    {
        QTest::addColumn<double>("appDpi");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("set");
        const int tabletOnly = int(TabletRule::TabletOnly);
        const int orPlaybook = int(TabletRule::TabletOrPlaybook);
        QTest::newRow("320 wins over tablet") << 320.0 << "tablet" << orPlaybook << "320";
        QTest::newRow("240 wins over playbook") << 240.0 << "playbook" << orPlaybook << "240";
        QTest::newRow("320 on a phone") << 320.0 << "mobile" << tabletOnly << "320";
        QTest::newRow("240 on a phone") << 240.0 << "mobile" << tabletOnly << "240";
        QTest::newRow("160 tablet") << 160.0 << "tablet" << tabletOnly << "tablet";
        QTest::newRow("160 playbook, tablets only: phone set") << 160.0 << "playbook" << tabletOnly << "phone";
        QTest::newRow("160 playbook, playbook counts: tablet set") << 160.0 << "playbook" << orPlaybook << "tablet";
        QTest::newRow("160 phone") << 160.0 << "mobile" << orPlaybook << "phone";
        QTest::newRow("480 tablet") << 480.0 << "tablet" << tabletOnly << "tablet";
        QTest::newRow("319.9 is no 320") << 319.9 << "mobile" << tabletOnly << "phone";
    }
    void layoutChoice()
    {
        QFETCH(double, appDpi);
        QFETCH(QString, device);
        QFETCH(int, rule);
        QFETCH(QString, set);
        QCOMPARE(DisplayProfile::layoutSetName(DisplayProfile::chooseLayout(appDpi, device, TabletRule(rule))), set);
    }
};

QTEST_APPLESS_MAIN(TestDisplayProfile)
#include "tst_displayprofile.moc"
