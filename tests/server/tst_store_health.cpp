// StoreHealth on its own, with a probe the test controls: a load balancer's polling costs
// the store one query per second, a failure's detail stays out of the answer, and a
// stopping server is reported unhealthy.
#include "StoreHealth.h"
#include "StoreUnavailable.h"

#include <QTest>

#include <atomic>

using tarvelo::server::StoreHealth;
using tarvelo::server::StoreUnavailable;

class TestStoreHealth : public QObject
{
    Q_OBJECT

private slots:
    void pollingProbesOncePerSecond()
    {
        std::atomic<int> probes { 0 };
        StoreHealth health([&probes] { ++probes; });
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 1000; ++i)
            QVERIFY(health.status().serving);
        // However slow the machine, no more than one probe per second that passed.
        QVERIFY2(probes <= 1 + clock.elapsed() / 1000, qPrintable(QString::number(probes)));
        QVERIFY(probes >= 1);
    }

    void failureReasonWithoutDetail_data()
    {
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unreachable") << true << QStringLiteral("the database cannot be reached");
        QTest::newRow("another error") << false << QStringLiteral("the database answered with an error");
    }

    void failureReasonWithoutDetail()
    {
        QFETCH(bool, unreachable);
        StoreHealth health([unreachable] {
            if (unreachable)
                throw StoreUnavailable("cannot reach the database: socket /tmp/secret-path/.s.PGSQL.5432");
            throw std::runtime_error("relation \"tree_changes\" does not exist");
        });
        const StoreHealth::Status status = health.status();
        QVERIFY(!status.serving);
        QTEST(QString::fromStdString(status.reason), "reason");
    }

    void stoppingIsUnhealthy()
    {
        StoreHealth health([] {});
        QVERIFY(health.status().serving);
        health.stopping();
        const StoreHealth::Status status = health.status();
        QVERIFY(!status.serving);
        QCOMPARE(QString::fromStdString(status.reason), QStringLiteral("stopping"));
    }
};

QTEST_GUILESS_MAIN(TestStoreHealth)
#include "tst_store_health.moc"
