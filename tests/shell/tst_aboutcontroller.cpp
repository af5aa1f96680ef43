#include "BuildInfo.h"
#include "views/AboutController.h"

#include <QSignalSpy>
#include <QTest>

using views::AboutController;

class TestAboutController : public QObject
{
    Q_OBJECT

private slots:
    void init() { AboutController::resetBootedForTest(); }

    void layout_data()
    {
        QTest::addColumn<double>("appDpi");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("title");
        QTest::addColumn<int>("info");
        QTest::newRow("320") << 320.0 << "mobile" << "320" << 70 << 34;
        QTest::newRow("240") << 240.0 << "tablet" << "240" << 30 << 28;
        QTest::newRow("tablet") << 160.0 << "tablet" << "tablet" << 80 << 34;
        QTest::newRow("playbook counts as a tablet") << 160.0 << "playbook" << "tablet" << 80 << 34;
        QTest::newRow("phone") << 160.0 << "mobile" << "phone" << 30 << 28;
    }
    void layout()
    {
        QFETCH(double, appDpi);
        QFETCH(QString, device);
        QFETCH(QString, set);
        QFETCH(int, title);
        QFETCH(int, info);
        AboutController c;
        c.setAppDPI(appDpi);
        c.setDevice(device);
        c.SetupLayout();
        QCOMPARE(c.layoutSetName(), set);
        QCOMPARE(c.titleSize(), title);
        QCOMPARE(c.infoTextSize(), info);
    }

    // The layout is chosen again before each change of state.
    void layoutFollowsEachStateChange()
    {
        AboutController c;
        c.setAppDPI(320);
        c.stateChanging("AboutData", "AboutData"); // no change: no new choice
        QCOMPARE(c.titleSize(), 30);
        c.stateChanging("AboutData", "About");
        QCOMPARE(c.layoutSetName(), QStringLiteral("320"));
        QCOMPARE(c.titleSize(), 70);
        QCOMPARE(c.infoTextSize(), 34);
    }

    void versionIsReadOnActivation()
    {
        AboutController c;
        QVERIFY(c.debugTxt().isEmpty());
        QSignalSpy spy(&c, &AboutController::debugTxtChanged);
        QCOMPARE(c.activated(), QString()); // not booted: the state stays
        QCOMPARE(c.debugTxt(), QStringLiteral("Version: ") + BuildInfo::Version);
        QCOMPARE(spy.count(), 1);
    }

    void bootedIsSetByLeavingTheLoadingStateOnly()
    {
        AboutController a;
        a.stateChanging("", "AboutData");          // the initial state
        a.stateChanging("AboutData", "AboutData"); // no change
        QVERIFY(!a.booted());
        a.stateChanging("AboutData", "NoData");
        QVERIFY(a.booted());
        // Shared by every About screen of the run.
        AboutController b;
        QVERIFY(b.booted());
        QCOMPARE(b.activated(), QStringLiteral("About"));
    }
};

QTEST_APPLESS_MAIN(TestAboutController)
#include "tst_aboutcontroller.moc"
