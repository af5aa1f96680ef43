/*
 * Drives RemotingConnection against a local HTTP fixture and checks what it reports, what it sends
 * and what it logs. Each test prepares the gateway's answer, then calls run(), which makes the
 * calls, spins the event loop until the connection has deleted itself and returns an Outcome to
 * compare. Time limits, the log filter and the message handler are shared by the whole process, so
 * the tests that change them put them back before they end.
 */
#include "amf/AmfTestValues.h"
#include "core/HttpFixture.h"

#include "remoting/RemotingConnection.h"
#include "remoting/RequestTimeouts.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

using amf::Value;

// Lets the type serve as a test data column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(HttpFixture::Pace)

namespace {

// requestOnTheWire() compares the encoded form of this object byte by byte, so a change to the
// keys or default values here needs the same change in its hex.
Value storeArgument(const char *sessionId = "s")
{
    Value o = Value::object();
    o.set("sessionId", Value::string(sessionId));
    o.set("userId", Value::string("1"));
    return o;
}

// The captured row in outcomes_data() spells out these two strings in hex; keep both in step.
Value xy()
{
    return Value::array({Value::string("x"), Value::string("y")});
}

// An answer packet with the given messages (target, AMF3 body).
QByteArray answerOf(std::initializer_list<std::pair<const char *, Value>> messages)
{
    amf::Packet p;
    for (const auto &[target, body] : messages)
        p.messages.push_back({target, "null", body, amf::BodyFormat::Amf3});
    return amftest::toQByteArray(amf::encodePacket(p));
}

// What one connection reported.
struct Outcome
{
    // Lists rather than single values, so that a callback or signal fired twice makes the
    // comparison with a one-element list fail.
    QList<Value> results;
    QList<Value> faults;
    QStringList statuses;
    QStringList ioErrors;
    // Stays false if the connection outlives the wait in run(), and also if something was reported
    // before call() returned.
    bool freed = false;
};

enum class Target { Fixture, RefusingPort, FileUrl };

// The stand-in gateway: every request gets this answer, as the gateway sends it.
void answerWith(HttpFixture &gateway, int status, const QByteArray &body,
                HttpFixture::Ending ending = HttpFixture::Ending::Whole)
{
    gateway.respond(HttpFixture::Response{status, body, "application/x-amf", true, ending});
}

QUrl gatewayUrl(const HttpFixture &gateway) { return QUrl(gateway.baseUrl() + QStringLiteral("/gateway.php")); }

} // namespace

// Placed after the unnamed namespace because Target must be declared before the macro can name it.
Q_DECLARE_METATYPE(HttpFixture::Ending)
Q_DECLARE_METATYPE(Target)

// The remoting client against a local stand-in gateway: answers, faults and failed calls.
class TestRemotingConnection : public QObject
{
    Q_OBJECT

    QNetworkAccessManager network_;

    // Runs calls on a fresh connection until it frees itself.
    Outcome run(const QUrl &gateway, int calls = 1, qint64 maxAnswerBytes = 0,
                const Value &argument = storeArgument())
    {
        Outcome out;
        // Nothing here deletes the connection; it is expected to free itself once its calls are
        // over, and the QPointer turns null when that happens.
        auto *connection = new RemotingConnection(&network_);
        QPointer<RemotingConnection> alive(connection);
        connect(connection, &RemotingConnection::statusReported, this,
                [&out](const QString &code) { out.statuses << code; });
        connect(connection, &RemotingConnection::ioErrorReported, this,
                [&out](const QString &text) { out.ioErrors << text; });
        // Zero means that the connection keeps its own default limit.
        if (maxAnswerBytes > 0)
            connection->setMaxAnswerBytes(maxAnswerBytes);
        connection->connectTo(gateway);
        for (int i = 0; i < calls; ++i) {
            connection->call(
                QStringLiteral("store.getStoreItems"), argument,
                [&out](const Value &v) { out.results << v; },
                [&out](const Value &v) { out.faults << v; });
        }
        // Nothing is reported from within call().
        if (!out.statuses.isEmpty() || !out.results.isEmpty() || !out.faults.isEmpty())
            return out;
        // Spins the event loop, which is what lets the fixture and the client make progress, and
        // gives up after 10 seconds.
        out.freed = QTest::qWaitFor([&] { return alive.isNull(); }, 10000);
        return out;
    }

private slots:
    void outcomes_data()
    {
        QTest::addColumn<Target>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<HttpFixture::Ending>("ending");
        QTest::addColumn<QString>("expected"); // "result", "fault" or "failed"
        QTest::addColumn<Value>("value");
        QTest::addColumn<bool>("ioError");

        using B = HttpFixture::Ending;
        const Value fault = amf::makeFaultObject("E1", "bad");
        QTest::newRow("result") << Target::Fixture << 200
                                << answerOf({{"/1/onResult", xy()}})
                                << B::Whole << "result" << xy() << false;
        // The body length is FF FF FF FF instead of a byte count, so the decoder has to find the
        // end from the value itself. After it, 11 switches to AMF3, 09 05 01 opens an array of two
        // elements (2 * 2 + 1 = 5), and 06 03 78 and 06 03 79 are "x" and "y".
        QTest::newRow("captured result with unknown length")
            << Target::Fixture << 200
            << QByteArray::fromHex("00 03 00 00 00 01 00 0B 2F 31 2F 6F 6E 52 65 73 75 6C 74"
                                   "00 04 6E 75 6C 6C FF FF FF FF 11 09 05 01 06 03 78 06 03 79")
            << B::Whole << "result" << xy() << false;
        QTest::newRow("fault") << Target::Fixture << 200 << answerOf({{"/1/onStatus", fault}})
                               << B::Whole << "fault" << fault << false;
        QTest::newRow("null result") << Target::Fixture << 200
                                     << answerOf({{"/1/onResult", Value::null()}}) << B::Whole
                                     << "result" << Value::null() << false;
        // Without the 11 marker the body is plain AMF0: 02 is a string, 00 02 its length and 6F 6B
        // the text "ok".
        QTest::newRow("AMF0 result body")
            << Target::Fixture << 200
            << QByteArray::fromHex("00 00 00 00 00 01 00 0B 2F 31 2F 6F 6E 52 65 73 75 6C 74"
                                   "00 00 FF FF FF FF 02 00 02 6F 6B")
            << B::Whole << "result" << Value::string("ok") << false;
        QTest::newRow("unknown suffix before the result")
            << Target::Fixture << 200
            << answerOf({{"/1/onDebugEvents", Value::null()}, {"/1/onResult", xy()}}) << B::Whole
            << "result" << xy() << false;
        // run() makes a single call, which is number 1, so a result addressed to /2 must not be
        // handed to it.
        QTest::newRow("answer to another call only")
            << Target::Fixture << 200 << answerOf({{"/2/onResult", xy()}}) << B::Whole << "failed"
            << Value() << false;
        // The body is a valid result for call 1, which shows that the HTTP status decides before
        // the body counts.
        QTest::newRow("HTTP 500 with an AMF body")
            << Target::Fixture << 500 << answerOf({{"/1/onResult", xy()}}) << B::Whole << "failed"
            << Value() << false;
        QTest::newRow("HTTP 400, empty body") << Target::Fixture << 400 << QByteArray() << B::Whole
                                              << "failed" << Value() << false;
        QTest::newRow("HTTP 200, garbage body")
            << Target::Fixture << 200 << QByteArray("<html>gateway down</html>") << B::Whole
            << "failed" << Value() << false;
        QTest::newRow("HTTP 200, empty body") << Target::Fixture << 200 << QByteArray() << B::Whole
                                              << "failed" << Value() << false;
        // From here on the rows separate a broken exchange from a bad answer: a lost, silent or
        // refused connection must also report an I/O error, while a bad status or an unreadable
        // body must not.
        QTest::newRow("closed before answering")
            << Target::Fixture << 200 << QByteArray() << B::CloseBeforeAnswer << "failed" << Value()
            << true;
        QTest::newRow("closed mid-answer")
            << Target::Fixture << 200 << answerOf({{"/1/onResult", xy()}}) << B::CloseMidAnswer
            << "failed" << Value() << true;
        QTest::newRow("silent gateway, past the call's limit")
            << Target::Fixture << 200 << QByteArray() << B::Never << "failed" << Value() << true;
        QTest::newRow("connection refused") << Target::RefusingPort << 0 << QByteArray() << B::Whole
                                            << "failed" << Value() << true;
        // Expected to fail as a call but without an I/O error, unlike the refused connection
        // above.
        QTest::newRow("not a web address") << Target::FileUrl << 0 << QByteArray() << B::Whole
                                           << "failed" << Value() << false;
    }

    void outcomes()
    {
        QFETCH(Target, target);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(HttpFixture::Ending, ending);
        QFETCH(QString, expected);
        QFETCH(Value, value);
        QFETCH(bool, ioError);

        // A silent gateway is met with a short limit so the row stays quick.
        if (ending == HttpFixture::Ending::Never)
            RequestTimeouts::setLimit(RequestTimeouts::Kind::Call, std::chrono::milliseconds(300));
        // A guard, because a failing QVERIFY or QCOMPARE returns from the function at once; the
        // short limit must not reach the next row.
        const auto restore = qScopeGuard([] { RequestTimeouts::setLimit(RequestTimeouts::Kind::Call, {}); });

        HttpFixture gateway;
        answerWith(gateway, status, body, ending);
        QUrl url = gatewayUrl(gateway);
        if (target == Target::RefusingPort) {
            // The gateway keeps listening on its own port; only the URL is pointed elsewhere,
            // which allows the check at the end that it saw no request.
            const quint16 port = HttpFixture::closedPort();
            QVERIFY(port != 0);
            url.setPort(port);
        } else if (target == Target::FileUrl) {
            url = QUrl(QStringLiteral("file:///etc/hostname"));
        }

        const Outcome out = run(url);
        QVERIFY2(out.freed, "the connection did not free itself after its call");
        if (expected == "result") {
            // Comparing whole lists checks the value and also that it came exactly once.
            QCOMPARE(out.results, QList<Value>{value});
            QVERIFY(out.faults.isEmpty());
            QVERIFY(out.statuses.isEmpty());
        } else if (expected == "fault") {
            QCOMPARE(out.faults, QList<Value>{value});
            QVERIFY(out.results.isEmpty());
            QVERIFY(out.statuses.isEmpty());
        } else {
            QVERIFY(out.results.isEmpty());
            QVERIFY(out.faults.isEmpty());
            // A failed call is reported through the status signal alone, once, and neither
            // callback runs.
            QCOMPARE(out.statuses, QStringList{RemotingConnection::CallFailed});
        }
        QCOMPARE(!out.ioErrors.isEmpty(), ioError);
        if (target != Target::Fixture)
            QVERIFY(gateway.requests().isEmpty());
    }

    void requestOnTheWire()
    {
        HttpFixture gateway;
        // Both requests get this same answer, so it carries a result for each number and each call
        // has to pick out its own.
        answerWith(gateway, 200, answerOf({{"/1/onResult", xy()}, {"/2/onResult", xy()}}));
        const Outcome out = run(gatewayUrl(gateway), 2);
        QVERIFY(out.freed);
        QCOMPARE(out.results.size(), 2);

        QCOMPARE(gateway.requests().size(), 2);
        const auto &first = gateway.requests().at(0);
        QCOMPARE(first.method, QByteArray("POST"));
        QCOMPARE(first.path, QByteArray("/gateway.php"));
        QCOMPARE(first.headers.value("content-type"), QByteArray("application/x-amf"));
        // Version 3, no headers, one message; 00 13 is the 19-byte target, 00 02 the response name
        // "/1" and 00 00 00 21 a body of 33 bytes. The body is an AMF0 array of one element (0A 00
        // 00 00 01), switched to AMF3 by 11 for the argument object.
        const QByteArray r1 = QByteArray::fromHex(
            "00 03 00 00 00 01 00 13 73 74 6F 72 65 2E 67 65 74 53 74 6F 72 65 49 74 65 6D 73"
            "00 02 2F 31 00 00 00 21 0A 00 00 00 01 11 0A 0B 01 13 73 65 73 73 69 6F 6E 49 64"
            "06 03 73 0D 75 73 65 72 49 64 06 03 31 01");
        QCOMPARE(first.body, r1);
        // The second call on the same connection carries the next number.
        QByteArray r2 = r1;
        // Offset 30 is the digit in "/1": 6 bytes of packet header, 2 + 19 for the target, 2 for
        // the next length and 1 for the slash come before it.
        r2[30] = '2';
        QCOMPARE(gateway.requests().at(1).body, r2);
    }

    void oversizeAnswerFails()
    {
        HttpFixture gateway;
        // The 5000 characters alone are well over the limit of 1000 bytes given to run() below.
        const QByteArray big = answerOf({{"/1/onResult", Value::string(std::string(5000, 'b'))}});
        answerWith(gateway, 200, big);
        const Outcome out = run(gatewayUrl(gateway), 1, 1000);
        QVERIFY(out.freed);
        QVERIFY(out.results.isEmpty());
        QCOMPARE(out.statuses, QStringList{RemotingConnection::CallFailed});

        // The same answer within the limit goes through.
        const Outcome fits = run(gatewayUrl(gateway), 1, big.size());
        // The limit equals the exact size of the answer, so this also pins down that the limit is
        // inclusive.
        QCOMPARE(fits.results.size(), 1);
    }

    void slowGateway_data()
    {
        QTest::addColumn<HttpFixture::Pace>("pace");
        QTest::addColumn<bool>("isResult");
        // One byte every 20 ms is about 50 bytes per second, far below the floor of 20 KiB per
        // second set in slowGateway(), though the line is never quiet for long.
        QTest::newRow("a byte every 20 ms fails as too slow") << HttpFixture::Pace{1, 20, false} << false;
        // 10 KiB every 50 ms is 200 KiB per second, ten times the floor; the 400 KiB text takes 40
        // such steps, about 2 seconds.
        QTest::newRow("200 KB/s for 2 s goes through") << HttpFixture::Pace{10 * 1024, 50, false} << true;
    }

    // A gateway that is never silent for long but sends next to nothing ends the call as
    // failed, saying why; one that is slow but well above the progress floor answers.
    void slowGateway()
    {
        QFETCH(HttpFixture::Pace, pace);
        QFETCH(bool, isResult);
        RequestTimeouts::setProgressFloor({20 * 1024, std::chrono::seconds(1)});
        // Ten minutes is far longer than run() waits, so only the progress floor can end the slow
        // call in time.
        RequestTimeouts::setLimit(RequestTimeouts::Kind::Call, std::chrono::minutes(10));
        const auto restore = qScopeGuard([] {
            RequestTimeouts::setProgressFloor({});
            RequestTimeouts::setLimit(RequestTimeouts::Kind::Call, {});
        });
        HttpFixture gateway;
        const Value text = Value::string(std::string(400 * 1024, 'b'));
        HttpFixture::Response answer{200, answerOf({{"/1/onResult", text}}), "application/x-amf"};
        answer.pace = pace;
        gateway.respond(answer);
        // The 1 MiB limit leaves room for the 400 KiB text, so the size check cannot be what fails
        // the call.
        const Outcome out = run(gatewayUrl(gateway), 1, 1024 * 1024);
        QVERIFY(out.freed);
        if (isResult) {
            QCOMPARE(out.results, QList<Value>{text});
            QVERIFY(out.statuses.isEmpty());
        } else {
            QVERIFY(out.results.isEmpty());
            QCOMPARE(out.statuses, QStringList{RemotingConnection::CallFailed});
            // The exact text matters: it tells this failure apart from a timeout or a lost
            // connection, which end in the same status.
            QCOMPARE(out.ioErrors, QStringList{QStringLiteral("the answer arrives too slowly")});
        }
    }

    void sessionIdNeverLogged()
    {
        // Static because the handler below must convert to a plain function pointer and so cannot
        // capture anything.
        static QStringList messages;
        messages.clear();
        // A category filter wins over QT_LOGGING_RULES, which switches debug output off in ctest.
        static QLoggingCategory::CategoryFilter defaultFilter = nullptr;
        defaultFilter = QLoggingCategory::installFilter([](QLoggingCategory *category) {
            if (defaultFilter) // still unset while installFilter() applies the new filter
                defaultFilter(category);
            if (qstrcmp(category->categoryName(), "tarvelo.remoting") == 0)
                category->setEnabled(QtDebugMsg, true);
        });
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &m) { messages << m; });

        HttpFixture gateway;
        // The two gateways take different failure paths, an unreadable body with status 200 and an
        // error status with no body, since each may log its own message.
        answerWith(gateway, 200, QByteArray("not amf"));
        const Outcome garbage = run(gatewayUrl(gateway), 1, 0, storeArgument("SECRET-SESSION-42"));
        HttpFixture failing;
        answerWith(failing, 500, QByteArray());
        const Outcome status = run(gatewayUrl(failing), 1, 0, storeArgument("SECRET-SESSION-42"));

        // The handler and filter go back before the first check, because a failing check returns
        // at once and would leave them installed for later tests.
        qInstallMessageHandler(previous);
        QLoggingCategory::installFilter(defaultFilter);
        QCOMPARE(garbage.statuses.size(), 1);
        QCOMPARE(status.statuses.size(), 1);
        // Without this check an empty list would let the loop below pass without having looked at
        // anything.
        QVERIFY(!messages.isEmpty()); // the failures were logged...
        for (const QString &m : std::as_const(messages))
            QVERIFY2(!m.contains(QLatin1String("SECRET")), qPrintable(m)); // ...without the secret
    }
};

// Runs the tests under a QCoreApplication, which gives the network code its event loop without
// needing a display. The moc include after it is required because the Q_OBJECT class is defined in
// a source file.
QTEST_GUILESS_MAIN(TestRemotingConnection)
#include "tst_remotingconnection.moc"
