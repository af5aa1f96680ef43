#include "shell/LaunchOptions.h"

#include <QTest>

using shell::LaunchOptions;

class TestLaunchOptions : public QObject
{
    Q_OBJECT

private slots:
    void facts_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("appDpi");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("version"); // empty: the platform's own
        QTest::newRow("defaults: a 160 dpi phone") << QStringList{} << 160.0 << 160.0 << QSize(320, 480) << "";
        QTest::newRow("tablet shorthand") << QStringList{"--device", "tablet"} << 160.0 << 160.0 << QSize(768, 1024) << "";
        QTest::newRow("playbook shorthand") << QStringList{"--device=playbook"} << 160.0 << 160.0 << QSize(600, 1024) << "";
        QTest::newRow("size wins over the shorthand, before it")
            << QStringList{"--size", "500x700", "--device", "tablet"} << 160.0 << 160.0 << QSize(500, 700) << "";
        QTest::newRow("size wins over the shorthand, after it")
            << QStringList{"--device", "tablet", "--size=500x700"} << 160.0 << 160.0 << QSize(500, 700) << "";
        QTest::newRow("app dpi follows the runtime dpi") << QStringList{"--dpi", "320"} << 320.0 << 320.0 << QSize(320, 480) << "";
        QTest::newRow("app dpi of its own") << QStringList{"--dpi", "160", "--app-dpi", "240"} << 160.0 << 240.0 << QSize(320, 480) << "";
        QTest::newRow("fractional dpi") << QStringList{"--dpi=213.5"} << 213.5 << 213.5 << QSize(320, 480) << "";
        QTest::newRow("platform version") << QStringList{"--platform-version", "AND 11,1"} << 160.0 << 160.0 << QSize(320, 480) << "AND 11,1";
        QTest::newRow("config is someone else's") << QStringList{"--config", "/x.conf", "--dpi", "240"} << 240.0 << 240.0 << QSize(320, 480) << "";
    }
    void facts()
    {
        QFETCH(QStringList, args);
        QFETCH(double, dpi);
        QFETCH(double, appDpi);
        QFETCH(QSize, size);
        QFETCH(QString, version);
        const LaunchOptions o = LaunchOptions::parse(QStringList{"tarvelo"} + args);
        QVERIFY2(o.error().isEmpty(), qPrintable(o.error()));
        QCOMPARE(o.facts().runtimeDpi, dpi);
        QCOMPARE(o.facts().applicationDpi, appDpi);
        QCOMPARE(o.facts().size, size);
        QCOMPARE(o.facts().platformVersion, version.isEmpty() ? LaunchOptions::platformVersionText() : version);
    }

    void mistakes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("unknown option") << QStringList{"--colour", "red"} << "--colour";
        QTest::newRow("unknown device") << QStringList{"--device", "watch"} << "watch";
        QTest::newRow("size without x") << QStringList{"--size", "640"} << "--size";
        QTest::newRow("negative size") << QStringList{"--size", "-640x960"} << "--size";
        QTest::newRow("size with junk") << QStringList{"--size", "640x960px"} << "--size";
        QTest::newRow("zero dpi") << QStringList{"--dpi", "0"} << "--dpi";
        QTest::newRow("dpi not a number") << QStringList{"--dpi", "high"} << "--dpi";
        QTest::newRow("infinite app dpi") << QStringList{"--app-dpi", "inf"} << "--app-dpi";
        QTest::newRow("value missing at the end") << QStringList{"--dpi"} << "--dpi";
        QTest::newRow("the screenshot tour belongs to a tool of its own") << QStringList{"--tour", "/tmp/shots"} << "--tour";
    }
    void mistakes()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mentions);
        const LaunchOptions o = LaunchOptions::parse(QStringList{"tarvelo"} + args);
        QVERIFY(!o.error().isEmpty());
        QVERIFY2(o.error().contains(mentions), qPrintable(o.error()));
    }

    void help()
    {
        QVERIFY(LaunchOptions::parse({"tarvelo", "--help"}).helpRequested());
        QVERIFY(LaunchOptions::usage().contains("--device"));
    }
};

QTEST_APPLESS_MAIN(TestLaunchOptions)
#include "tst_launchoptions.moc"
