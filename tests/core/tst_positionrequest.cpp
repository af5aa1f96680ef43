// One request for the user's position, answered by recorded NMEA files replayed through Qt
// Positioning's nmea plugin: a fix, a receiver without one, a file that is not there.
#include "services/tarvelo/ConfigurationFile.h"
#include "model/PositionRequest.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using model::GeoPoint;
using model::PositionRequest;
using namespace std::chrono_literals;

namespace {
// The macro has to be a string literal ending in the data folder's name; the slash is joined to it
// at compile time.
QString dataFile(const QString &name) { return QStringLiteral(TARVELO_TEST_DATA "/") + name; }
} // namespace

// Each test first names a source file through useSourceFile() and only then creates its request,
// so the configuration is already loaded when the request is built.
class TestPositionRequest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Under QTestLib, Qt Positioning hides the plugins marked untestable, the nmea one
        // among them; these tests are about that very plugin replaying real sentences.
        qunsetenv("QT_QTESTLIB_RUNNING");
    }

    void answers_data()
    {
        // Rows that must run out of time use 300 ms to end soon; the others get 15 s, so a slow
        // machine does not spoil them. The missing file keeps the long limit, and its different
        // message tells an unavailable source from one that gave no fix.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("fix");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("message");
        const QString none;
        QTest::newRow("GPRMC and GPGGA fix") << dataFile("position/ebro-delta.nmea") << 15000 << true << 40.70 << 0.75 << none;
        QTest::newRow("GPRMC fix alone, west and north") << dataFile("position/donana-rmc-only.nmea") << 15000 << true
                                                         << 37.0 << -6.44 << none;
        QTest::newRow("a fix after a second without one") << dataFile("position/fix-after-a-second.nmea") << 15000
                                                           << true << 40.70 << 0.75 << none;
        QTest::newRow("no fix within the time limit") << dataFile("position/no-fix.nmea") << 300 << false << 0.0 << 0.0
                                                      << "No position fix yet. Try again outside.";
        QTest::newRow("a file that is not NMEA") << dataFile("countries-small.json") << 300 << false << 0.0 << 0.0
                                                 << "No position fix yet. Try again outside.";
        QTest::newRow("a file that is not there") << dataFile("position/missing.nmea") << 15000 << false << 0.0 << 0.0
                                                  << "Your position is not available.";
    }
    void answers()
    {
        QFETCH(QString, file);
        QFETCH(int, limitMs);
        QFETCH(bool, fix);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, message);
        useSourceFile(file);

        PositionRequest request;
        request.setTimeLimit(std::chrono::milliseconds(limitMs));
        QSignalSpy found(&request, &PositionRequest::found);
        QSignalSpy failed(&request, &PositionRequest::failed);
        request.start();
        // Waits for either signal, so a wrong outcome is seen at once by the checks below and does
        // not use up the wait. The 30 s exceed the longest limit in the table, 15 s.
        QTRY_COMPARE_WITH_TIMEOUT(found.size() + failed.size(), 1, 30000);
        QVERIFY(!request.running());
        if (fix) {
            QCOMPARE(found.size(), 1);
            // The first index picks the emission, the second the argument within it.
            const auto point = found.at(0).at(0).value<GeoPoint>();
            QCOMPARE(point.latitude, latitude);
            QCOMPARE(point.longitude, longitude);
        } else {
            QCOMPARE(failed.at(0).at(1).toString(), message);
        }
    }

    // The fix comes only after a second, so the second start() falls while the first request is
    // running. One answer and no failure are expected for the two calls.
    void requestWhileOneRunsJoinsIt()
    {
        useSourceFile(dataFile("position/fix-after-a-second.nmea"));
        PositionRequest request;
        QSignalSpy found(&request, &PositionRequest::found);
        QSignalSpy failed(&request, &PositionRequest::failed);
        request.start();
        QVERIFY(request.running());
        request.start();
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 30000);
        QCOMPARE(failed.size(), 0);
        QVERIFY(!request.running());
    }

    // The same object is used twice: the spy's count must go from 1 to 2, so a finished request
    // may not block or swallow the next start().
    void requestAfterAnAnswerAsksAgain()
    {
        useSourceFile(dataFile("position/ebro-delta.nmea"));
        PositionRequest request;
        QSignalSpy found(&request, &PositionRequest::found);
        request.start();
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 30000);
        request.start();
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 2, 30000);
    }

private:
    void useSourceFile(const QString &file)
    {
        QVERIFY(m_dir.isValid());
        // Every call reuses this path, and Truncate removes the line of the call before, so a
        // single source is configured.
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("position.conf"));
        QFile config(path);
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write("PositionSourceFile=\"" + file.toUtf8() + "\"\n");
        // Closing flushes the buffered line to disk before loadFile reads the file.
        config.close();
        services::tarvelo::ConfigurationFile::loadFile(path);
    }

    // Shared by all tests of the object and deleted with it.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestPositionRequest)
#include "tst_positionrequest.moc"
