// SIGTERM while hundreds of connections are open in every state: the server stops cleanly
// (exit status 0), however far each connection got.
#include "server/RawSocket.h"
#include "server/ServerProcess.h"

#include <memory>
#include <vector>

namespace {

// What each held connection has sent when the signal comes.
enum class Held { Nothing, HalfHeaders, HalfBody, WholeRequest };

QByteArray opening(Held held, const QString &session)
{
    switch (held) {
    case Held::Nothing:
        return {};
    case Held::HalfHeaders:
        return "GET /countries?id=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow";
    case Held::HalfBody:
        return "POST /gateway.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 400\r\n\r\nhalf";
    case Held::WholeRequest:
        return "GET /countries?id=1&sessionId=" + session.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }
    return {};
}

} // namespace

class TestServerShutdown : public QObject
{
    Q_OBJECT

private slots:
    void stopWithConnectionsOpen_data()
    {
        // A list of what the connections send, repeated over them in turn.
        QTest::addColumn<QList<int>>("mix");
        QTest::addColumn<int>("connections");
        QTest::newRow("idle and half-sent headers")
            << QList<int> { int(Held::Nothing), int(Held::HalfHeaders) } << 400;
        QTest::newRow("half-sent headers and bodies")
            << QList<int> { int(Held::HalfHeaders), int(Held::HalfBody) } << 400;
        QTest::newRow("requests in flight among idle and half-sent ones")
            << QList<int> { int(Held::Nothing), int(Held::HalfHeaders), int(Held::WholeRequest) } << 300;
    }

    void stopWithConnectionsOpen()
    {
        QFETCH(QList<int>, mix);
        QFETCH(int, connections);
        // The crash this guards against came in about half the stops: a few in a row.
        constexpr int kRounds = 4;
        ServerProcess server;
        const QString session = server.addAccount(QStringLiteral("1"));
        QVERIFY(!session.isEmpty());
        for (int round = 0; round < kRounds; ++round) {
            QVERIFY(server.start(/*sampleData=*/round == 0));
            std::vector<std::unique_ptr<RawSocket>> held;
            for (int i = 0; i < connections; ++i) {
                held.push_back(std::make_unique<RawSocket>(server.port()));
                QVERIFY(held.back()->isConnected());
                const QByteArray bytes = opening(Held(mix[i % mix.size()]), session);
                if (!bytes.isEmpty())
                    QVERIFY(held.back()->send(bytes));
            }
            // Connections are accepted in the order they came: once the last one is
            // answered, the server holds every one before it.
            RawSocket last(server.port());
            QVERIFY(last.send(opening(Held::WholeRequest, session)));
            const auto answers = last.answers(1);
            QCOMPARE(answers.size(), 1);
            QCOMPARE(answers[0].status, 200);

            QCOMPARE(server.stop(), 0);
            QCOMPARE(server.errorOutput().count("stopping (signal 15)"), round + 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestServerShutdown)
#include "tst_server_shutdown.moc"
