// A PostgreSQL outage as the operator sees it: /healthz answers 503 with a reason while the
// database is down and 200 once it is back, and the log holds the outage's start, a count
// while it lasts and its end with the count, instead of a line per failed request.
#include "server/PostgresInstance.h"
#include "server/ServerProcess.h"

#include <QRegularExpression>

namespace {

// The log lines after `from` that match.
QList<QByteArray> linesMatching(const QByteArray &log, qsizetype from, const QRegularExpression &pattern)
{
    QList<QByteArray> out;
    for (const QByteArray &line : log.mid(from).split('\n')) {
        if (pattern.match(QString::fromLatin1(line)).hasMatch())
            out << line;
    }
    return out;
}

} // namespace

class TestServerOutage : public QObject
{
    Q_OBJECT

private:
    PostgresInstance m_postgres;
    std::unique_ptr<ServerProcess> m_server;
    QString m_session;

    amf::Value account() const
    {
        amf::Value arg = amf::Value::object();
        arg.set("sessionId", amf::Value::string(m_session.toStdString()));
        arg.set("userId", amf::Value::string("1"));
        return arg;
    }

    // One request that needs the database and must fail while it is down: a /countries
    // read or a gateway call, in turn.
    bool failingRequest(int n)
    {
        if (n % 2 == 0)
            return m_server->get(m_server->countriesUrl(QStringLiteral("1"), m_session)).status == 503;
        const auto call = m_server->call("store.getStoreItems", account());
        const amf::Value *code = call.body.find("code");
        return call.status == 200 && code && code->isString() && code->asString() == "SERVICE_UNAVAILABLE";
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_postgres.start(), qPrintable(m_postgres.error()));
        QVERIFY2(m_postgres.createDatabase(QStringLiteral("outage")), qPrintable(m_postgres.error()));
        m_server = std::make_unique<ServerProcess>(m_postgres.uri(QStringLiteral("outage")));
        m_session = m_server->addAccount(QStringLiteral("1"));
        QCOMPARE(m_session.size(), 30);
        QVERIFY(m_server->start());
    }

    void cleanupTestCase()
    {
        // Runs after a failed initTestCase too, which may have ended before the server was made.
        if (m_server)
            QCOMPARE(m_server->stop(), 0);
        QVERIFY2(m_postgres.stop(), qPrintable(m_postgres.error()));
    }

    void outageLoggedOnceAndHealthFollows()
    {
        // No session, no cookie: what a load balancer sends.
        const QUrl health = m_server->url(QStringLiteral("/healthz"));
        const auto up = m_server->get(health);
        QCOMPARE(up.status, 200);
        QCOMPARE(up.body, QByteArray("ok\n"));
        QCOMPARE(m_server->get(m_server->countriesUrl(QStringLiteral("1"), m_session)).status, 200);

        const qsizetype logFrom = m_server->errorOutput().size();
        QVERIFY2(m_postgres.stop(), qPrintable(m_postgres.error()));

        // The answer may be the last second's; it turns within a few.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->get(health).status, 503, 10000);
        const auto down = m_server->get(health);
        QCOMPARE(down.status, 503);
        QCOMPARE(down.body.count('\n'), 1);
        QVERIFY2(down.body.endsWith('\n') && down.body.size() > 1, down.body.constData());
        // The socket path is the log's, not the load balancer's.
        QVERIFY2(!down.body.contains("/tmp"), down.body.constData());

        // Requests fail until the count line comes: each one's failure is counted, none
        // logged on its own.
        static const QRegularExpression counted(QStringLiteral("^database still unavailable after \\d+ s: (\\d+) requests failed"));
        int failed = 0;
        QDeadlineTimer limit(60000);
        while (linesMatching(m_server->errorOutput(), logFrom, counted).isEmpty() && !limit.hasExpired()) {
            QVERIFY(failingRequest(failed));
            ++failed;
            QTest::qWait(10); // a steady trickle, not a flood: the log stays small
        }
        QVERIFY2(!limit.hasExpired(), "no count of the failed requests within a minute");
        for (int i = 0; i < 5; ++i) {
            QVERIFY(failingRequest(failed));
            ++failed;
        }

        QVERIFY2(m_postgres.start(), qPrintable(m_postgres.error()));
        static const QRegularExpression ended(
            QStringLiteral("^database answering again after ([0-9.]+) s unavailable: (\\d+) requests failed meanwhile$"));
        // Seen without any request: the server probes the database while it is down.
        QTRY_VERIFY_WITH_TIMEOUT(!linesMatching(m_server->errorOutput(), logFrom, ended).isEmpty(), 20000);
        QCOMPARE(m_server->get(health).status, 200);
        QCOMPARE(m_server->get(m_server->countriesUrl(QStringLiteral("1"), m_session)).status, 200);

        const QByteArray log = m_server->errorOutput();
        const auto starts = linesMatching(log, logFrom, QRegularExpression(QStringLiteral("^database unavailable: ")));
        QCOMPARE(starts.size(), 1);
        const auto end = linesMatching(log, logFrom, ended);
        QCOMPARE(end.size(), 1);
        const auto endMatch = ended.match(QString::fromLatin1(end.front()));
        QCOMPARE(endMatch.captured(2).toInt(), failed);
        QVERIFY(endMatch.captured(1).toDouble() >= 10);
        // At most one count line per 10 s of outage.
        QVERIFY(linesMatching(log, logFrom, counted).size() <= int(endMatch.captured(1).toDouble() / 10));
        // The lines a failed request used to write, one each.
        QCOMPARE(linesMatching(log, logFrom, QRegularExpression(QStringLiteral("^(request failed|gateway: .* failed): "))).size(), 0);
        // The access log still has a line per request.
        QVERIFY(linesMatching(log, logFrom, QRegularExpression(QStringLiteral("^GET /countries\\S* 503 "))).size() >= failed / 2);
    }
};

QTEST_GUILESS_MAIN(TestServerOutage)
#include "tst_server_outage.moc"
