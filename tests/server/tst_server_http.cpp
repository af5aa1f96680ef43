// The server's HTTP layer against clients that misbehave: dribbled headers, idle
// connections by the hundred, pipelined requests, bodies over the limit however framed,
// impossible lengths, requests whose length could be read two ways (smuggling), and session
// ids hidden in odd parameter spellings.
#include "server/RawSocket.h"
#include "server/ServerProcess.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>
#include <vector>

namespace {

// Each test writes raw bytes to one server process through RawSocket and judges the status, the
// order of the answers and whether the connection closes. initTestCase registers an account and
// starts the process, so the tests share the session id and whatever earlier tests stored. A test
// with a _data partner runs once per row. Those that misuse a connection often end with
// verifyServing, which shows that a new client is still answered. Body sizes are measured against
// kMaxBody, 1048576 bytes.
constexpr qsizetype kMaxBody = 1 << 20;

// The response id comes back in the target of the answer, "/7/onResult" for 7, which is how a test
// tells whose answer it holds. The length is passed explicitly because a binary packet can contain
// zero bytes.
QByteArray amfCall(const std::string &method, int responseId, const amf::Value &argument)
{
    const std::vector<std::uint8_t> bytes = amf::encodePacket(amf::makeRequest(method, responseId, argument));
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// Content-Length is taken from the body, so the framing is right whatever the packet holds. Each
// header in extraHeaders must bring its own line end, because the blank line follows it directly.
QByteArray post(const QByteArray &body, const QByteArray &extraHeaders = {})
{
    return "POST /gateway.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-amf\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

// The size line is hexadecimal: 4096 bytes are announced as "1000". Empty data would give "0" and
// a blank line, which ends the whole body, so pass only pieces that hold something.
QByteArray chunk(const QByteArray &data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

} // namespace

class TestServerHttp : public QObject
{
    Q_OBJECT

private:
    ServerProcess m_server;
    // Set once in initTestCase; the request builders and the log test read it afterwards.
    QString m_session;

    // User "1" is the one initTestCase registers, so it goes with the session id. Callers add the
    // fields of their own call to the object they get.
    amf::Value account() const
    {
        amf::Value arg = amf::Value::object();
        arg.set("sessionId", amf::Value::string(m_session.toStdString()));
        arg.set("userId", amf::Value::string("1"));
        return arg;
    }

    // There is no Connection header, so under HTTP/1.1 the connection stays open and this request
    // can follow another one in the same write.
    QByteArray countriesRequest() const
    {
        return "GET /countries?id=1&sessionId=" + m_session.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }

    // A well-behaved client still gets the tree.
    void verifyServing()
    {
        // A new connection, because the one a test has misused may be closed by now; the question
        // is whether the server survived. A failed check returns from this helper only, and the
        // calling test runs on, though it counts as failed.
        RawSocket fresh(m_server.port());
        QVERIFY(fresh.send(countriesRequest()));
        const auto answers = fresh.answers(1);
        // The count is checked first because the check leaves the function on a mismatch, before
        // answers[0] is touched.
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0].status, 200);
    }

private slots:
    void initTestCase()
    {
        // When a check fails in here, Qt Test skips the test functions, so none of them runs
        // without a session id or a running server.
        m_session = m_server.addAccount(QStringLiteral("1"));
        QVERIFY(!m_session.isEmpty());
        QVERIFY(m_server.start());
    }

    // Runs after the last test, so a server that came through the requests but does not stop with
    // 0 still fails the run.
    void cleanupTestCase() { QCOMPARE(m_server.stop(), 0); }

    void pipelinedRequestsAnsweredInOrder()
    {
        // Three additions and enough store reads to pass several kilobytes, in one write.
        constexpr int kCreates = 3;
        constexpr int kReads = 30;
        QByteArray burst;
        for (int i = 1; i <= kCreates; ++i) {
            amf::Value arg = account();
            arg.set("site", amf::Value::string("1"));
            arg.set("comment", amf::Value::string("Pipelined " + std::to_string(i)));
            burst += post(amfCall("siteComments.createUpdatedComment", i, arg));
        }
        // Ids run on from the additions: 1 to 3 create, 4 to 33 read. The answer at index i must
        // therefore carry id i + 1, and any swap shows.
        for (int i = kCreates + 1; i <= kCreates + kReads; ++i)
            burst += post(amfCall("store.getStoreItems", i, account()));
        // Guards the premise of the test: a shorter burst could arrive in one small read and leave
        // no request cut in the middle.
        QVERIFY(burst.size() > 4096);

        RawSocket client(m_server.port());
        QVERIFY(client.send(burst));
        const auto answers = client.answers(kCreates + kReads);
        QCOMPARE(answers.size(), kCreates + kReads);
        for (int i = 0; i < answers.size(); ++i) {
            QCOMPARE(answers[i].status, 200);
            const auto *bytes = reinterpret_cast<const std::uint8_t *>(answers[i].body.constData());
            auto packet = amf::decodePacket({ bytes, std::size_t(answers[i].body.size()) });
            QVERIFY(packet);
            QCOMPARE(packet.value().messages.front().targetUri, "/" + std::to_string(i + 1) + "/onResult");
        }
        // An answer alone does not prove the addition took effect, so the tree is fetched
        // separately and searched for all three comments.
        const auto tree = m_server.get(m_server.countriesUrl(QStringLiteral("1"), m_session));
        for (int i = 1; i <= kCreates; ++i)
            QVERIFY(tree.body.contains("Pipelined " + QByteArray::number(i)));
    }

    void bodyOverLimitRefused_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");
        const QByteArray chunked = "POST /gateway.php HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
        QTest::newRow("chunked, one chunk over") << chunked << chunk(QByteArray(kMaxBody + 1, 'a')) + "0\r\n\r\n";
        QByteArray small;
        // 2 * 1048576 / 4096 gives 512 chunks, two megabytes in all. No single chunk comes near
        // the limit, so only a running total can catch this body.
        for (int i = 0; i < 2 * kMaxBody / 4096; ++i)
            small += chunk(QByteArray(4096, 'b'));
        QTest::newRow("chunked, many small chunks") << chunked << small + "0\r\n\r\n";
        // The size is 2^64 - 1, the largest 64-bit value, so adding it to a 64-bit byte count
        // could wrap round to a small number. Only three bytes follow: the refusal has to come
        // from the size line.
        QTest::newRow("chunk size beyond any memory") << chunked << QByteArray("ffffffffffffffff\r\nabc");
        // One byte over the limit, the smallest length that has to be refused.
        QTest::newRow("length over") << QByteArray("POST /gateway.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: ")
                + QByteArray::number(kMaxBody + 1) + "\r\n\r\n"
                                     << QByteArray(kMaxBody + 1, 'c');
    }

    void bodyOverLimitRefused()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        RawSocket client(m_server.port());
        QVERIFY(client.send(head));
        client.send(body); // may be cut short by the refusal
        QVERIFY(client.readUntilClosed());
        // The raw bytes are compared, so the 413 must be the very first thing sent, with no
        // interim answer ahead of it.
        QVERIFY2(client.received().startsWith("HTTP/1.1 413 "), client.received().left(80).constData());
        verifyServing();
    }

    void endlessChunkedBodyCutOff()
    {
        // Garbage sent as fast as the server takes it: the server stops taking it soon after
        // the limit instead of reading it all.
        RawSocket client(m_server.port());
        QVERIFY(client.send("POST /gateway.php HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"));
        // 65536 bytes of data with "10000" as the size line, 65545 bytes in all. No last chunk is
        // ever sent, so the body has no end of its own.
        const QByteArray piece = chunk(QByteArray(64 * 1024, 'x'));
        qsizetype sent = 0;
        // A failing send ends the loop; 256 megabytes bound it should the server take everything.
        // The check below allows 64 megabytes, far over the limit of one, because bytes counted as
        // sent may still sit in socket buffers.
        while (sent < 256 * kMaxBody && client.send(piece, 5000))
            sent += piece.size();
        QVERIFY2(sent < 64 * kMaxBody, qPrintable(QString::number(sent)));
        verifyServing();
    }

    void quickRefusals_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray start = "POST /gateway.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        // 10^12 fits in 64 bits, so it is a valid length that is too large: 413. The length in the
        // next row does not fit, so it counts as malformed: 400.
        QTest::newRow("length of a terabyte") << start + "Content-Length: 1000000000000\r\n\r\n" << 413;
        QTest::newRow("length beyond 64 bits") << start + "Content-Length: 99999999999999999999999\r\n\r\n" << 400;
        QTest::newRow("negative length") << start + "Content-Length: -5\r\n\r\n" << 400;
        QTest::newRow("garbage length") << start + "Content-Length: many\r\n\r\n" << 400;
        QTest::newRow("two lengths") << start + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n" << 400;
        // The client announces that it waits for permission before it sends the body. The length
        // alone already rules that out, so the final status must come in place of "100 Continue".
        QTest::newRow("100-continue over the limit")
            << start + "Content-Length: " + QByteArray::number(kMaxBody + 1) + "\r\nExpect: 100-continue\r\n\r\n" << 413;
        QTest::newRow("header block over the limit")
            << "GET /countries HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " + QByteArray(20000, 'f') + "\r\n\r\n" << 431;
        QTest::newRow("not HTTP") << QByteArray("HELLO\r\n\r\n") << 400;
    }

    void quickRefusals()
    {
        // Only the head is sent: the refusal must come without waiting for a body. Half
        // the request deadline is far more than a refusal takes.
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        RawSocket client(m_server.port());
        QVERIFY(client.send(request));
        const auto answers = client.answers(1, 5000);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0].status, status);
        QVERIFY(!client.received().contains("100 Continue"));
        // The connection must close as well: body bytes that arrive after the refusal would
        // otherwise be read as the start of a new request.
        QVERIFY(client.readUntilClosed());
    }

    void framingAttacksRefusedAndClosed_data()
    {
        // Each request is followed by a second one; were the framing taken as the request
        // says, that second one would be answered (404) on the same connection.
        QTest::addColumn<QByteArray>("request");
        // This local text hides the post function above. It is an unfinished head: each row adds
        // its framing headers and the blank line.
        const QByteArray post = "POST /gateway.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        // Ends an empty chunked body, so a server that accepted the coding would find the second
        // request right behind it.
        const QByteArray lastChunk = "0\r\n\r\n";
        QTest::newRow("coding identity") << post + "Transfer-Encoding: identity\r\n\r\n";
        QTest::newRow("coding gzip") << post + "Transfer-Encoding: gzip\r\n\r\n";
        QTest::newRow("chunked, then identity") << post + "Transfer-Encoding: chunked, identity\r\n\r\n";
        QTest::newRow("gzip, then chunked") << post + "Transfer-Encoding: gzip, chunked\r\n\r\n" + lastChunk;
        QTest::newRow("chunked twice in one field") << post + "Transfer-Encoding: chunked, chunked\r\n\r\n" + lastChunk;
        QTest::newRow("chunked in two fields")
            << post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n" + lastChunk;
        QTest::newRow("chunked, then identity in two fields")
            << post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n\r\n" + lastChunk;
        QTest::newRow("coding empty") << post + "Transfer-Encoding: \r\n\r\n";
        QTest::newRow("space before the colon") << post + "Transfer-Encoding : chunked\r\n\r\n" + lastChunk;
        QTest::newRow("chunked with a length") << post + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n" + lastChunk;
        QTest::newRow("length, then chunked") << post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n" + lastChunk;
        // Keep-alive is asked for explicitly, since HTTP/1.0 closes by default; the close then
        // belongs to the refusal and not to the version.
        QTest::newRow("chunked on HTTP/1.0")
            << "POST /gateway.php HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n"
                + lastChunk;
        QTest::newRow("two equal lengths") << post + "Content-Length: 5\r\nContent-Length: 5\r\n\r\nabcde";
        // Read by the first length, "abcde" is the body; read by the second, it is the start of
        // the next request.
        QTest::newRow("two differing lengths") << post + "Content-Length: 5\r\nContent-Length: 0\r\n\r\nabcde";
        QTest::newRow("a list of equal lengths") << post + "Content-Length: 5, 5\r\n\r\nabcde";
        QTest::newRow("length with a plus sign") << post + "Content-Length: +5\r\n\r\nabcde";
        // A lenient hex reader takes 5 and then "abcde" as data; one that stops at the x takes 0
        // and sees the end of the body.
        QTest::newRow("chunk size written 0x") << post + "Transfer-Encoding: chunked\r\n\r\n0x5\r\nabcde\r\n" + lastChunk;
        QTest::newRow("lines ended by LF alone") << QByteArray("POST /gateway.php HTTP/1.1\nHost: 127.0.0.1\nContent-Length: 0\n\n");
        // A parser that ends lines at a lone CR would find a Content-Length header here, while
        // another sees only one long note.
        QTest::newRow("CR inside a header value") << post + "X-Note: a\rContent-Length: 0\r\n\r\n";
        // The length is given because the text would otherwise end at the NUL: 9 characters before
        // it, the NUL, "b", a line end of 2, 17 for the length header and 4 for the closing line
        // ends make 34. Change it together with the text.
        QTest::newRow("NUL inside a header value") << post + QByteArray("X-Note: a\0b\r\nContent-Length: 0\r\n\r\n", 34);
    }

    void framingAttacksRefusedAndClosed()
    {
        QFETCH(QByteArray, request);
        RawSocket client(m_server.port());
        QVERIFY(client.send(request + "GET /smuggled HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        // Waiting for the close first means everything the server had to say has arrived. The next
        // line can then parse it without waiting, and asks for two answers so that a second one
        // would show.
        QVERIFY(client.readUntilClosed());
        const auto answers = client.answers(2, 0);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0].status, 400);
        QVERIFY2(answers[0].head.contains("Connection: close"), answers[0].head.constData());
        // Nothing after the refusal: no second status line, however framed.
        QCOMPARE(client.received().count("HTTP/1."), 1);
    }

    void plainChunkedBodyKeepsConnection()
    {
        // The framing the refusals above leave: one chunked coding, in any case, answered,
        // and the next request on the connection answered too.
        const QByteArray body = amfCall("store.getStoreItems", 1, account());
        RawSocket client(m_server.port());
        // The capital C tests that the coding name is matched in any case, and the cut after 10
        // bytes that the pieces are joined again. The body must be longer than 10 bytes, or the
        // second piece would be empty and end the body early.
        QVERIFY(client.send("POST /gateway.php HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: Chunked\r\n\r\n"
                            + chunk(body.left(10)) + chunk(body.mid(10)) + "0\r\n\r\n" + countriesRequest()));
        const auto answers = client.answers(2);
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers[0].status, 200);
        QCOMPARE(answers[1].status, 200);
    }

    void continueWithinLimit()
    {
        const QByteArray body = amfCall("store.getStoreItems", 1, account());
        RawSocket client(m_server.port());
        QVERIFY(client.send("POST /gateway.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
                            + QByteArray::number(body.size()) + "\r\nExpect: 100-continue\r\n\r\n"));
        // The body is held back until a full head has arrived, so the interim answer cannot be a
        // reaction to the body.
        while (!client.received().contains("\r\n\r\n") && client.receive(20000)) { }
        QVERIFY2(client.received().startsWith("HTTP/1.1 100 Continue\r\n\r\n"), client.received().constData());
        QVERIFY(client.send(body));
        // The interim answer parses as an empty one; the real one follows.
        const auto answers = client.answers(2);
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers[1].status, 200);
    }

    void heldConnectionsDoNotStarveService()
    {
        // Idle and slow connections, more than any thread pool this machine would size.
        constexpr int kHeld = 500;
        std::vector<std::unique_ptr<RawSocket>> held;
        for (int i = 0; i < kHeld; ++i) {
            held.push_back(std::make_unique<RawSocket>(m_server.port()));
            QVERIFY(held.back()->isConnected());
            // Odd connections stop in the middle of the request line and even ones send nothing,
            // so 250 of each are held.
            if (i % 2)
                QVERIFY(held.back()->send("GET /countries?id=1&session"));
        }
        verifyServing();
        // Answered while they were all still held (none was let go to make room).
        int closed = 0;
        for (auto &socket : held)
            closed += socket->closedByServer() ? 1 : 0;
        QCOMPARE(closed, 0);
    }

    void dribbledHeadersCutOffAtDeadline()
    {
        // One byte every 200 ms never lets a per-read timeout fire; the request's own
        // deadline (10 s) must. 30 s of dribbling is the generous limit for that.
        RawSocket client(m_server.port());
        QVERIFY(client.send("GET /countries?id=1 HTTP/1.1\r\nX-Slow: "));
        QDeadlineTimer limit(30000);
        bool cut = false;
        while (!cut && !limit.hasExpired()) {
            // The cut can show in three places: a send that fails, a close already noticed, or a
            // receive that returns false.
            cut = !client.send("a", 1000) || client.closedByServer();
            if (!cut)
                cut = !client.receive(200);
        }
        QVERIFY(cut);
        // Checked apart from cut, because the last pass through the loop can notice the close
        // after the limit has run out.
        QVERIFY(!limit.hasExpired());
        verifyServing();
    }

    void accessLogRedactsSessionIdSpellings_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("plain") << QByteArray("/countries?id=1&sessionId={s}");
        QTest::newRow("upper case name") << QByteArray("/countries?id=1&SESSIONID={s}");
        QTest::newRow("semicolon separator") << QByteArray("/countries?id=1;sessionId={s}");
        QTest::newRow("leading semicolon") << QByteArray("/countries?id=1&;sessionId={s}");
        QTest::newRow("brackets") << QByteArray("/countries?id=1&sessionId[]={s}");
        QTest::newRow("encoded space after") << QByteArray("/countries?id=1&sessionId%20={s}");
        QTest::newRow("encoded space before") << QByteArray("/countries?id=1&%20sessionId={s}");
        QTest::newRow("plus after") << QByteArray("/countries?id=1&sessionId+={s}");
        QTest::newRow("encoded NUL") << QByteArray("/countries?id=1&sessionId%00={s}");
        // %49 is the letter I, so the name reads sessionId only after decoding. In the next row
        // %25 is the percent sign itself, and it takes two rounds to get there.
        QTest::newRow("encoded letter") << QByteArray("/countries?id=1&session%49d={s}");
        QTest::newRow("encoded twice") << QByteArray("/countries?id=1&session%2549d={s}");
        QTest::newRow("underscore") << QByteArray("/countries?id=1&session_id={s}");
        // %3D is the equals sign, so before decoding there is no name and value to tell apart. The
        // row after it also hides the ampersand, as %26, which puts the session id inside the
        // value of id.
        QTest::newRow("encoded equals sign") << QByteArray("/countries?id=1&sessionId%3D{s}");
        QTest::newRow("encoded ampersand and equals") << QByteArray("/countries?id=1%26sessionId%3D{s}");
        QTest::newRow("in the path") << QByteArray("/countries;sessionId={s}?id=1");
        QTest::newRow("unknown path") << QByteArray("/elsewhere?sessionId={s}");
    }

    void accessLogRedactsSessionIdSpellings()
    {
        QFETCH(QByteArray, target);
        const QByteArray secret = m_session.toLatin1();
        target.replace("{s}", secret);
        // The output grows over the whole run. Starting from here keeps out earlier rows, whose
        // lines also say REDACTED.
        const qsizetype logBefore = m_server.errorOutput().size();
        RawSocket client(m_server.port());
        QVERIFY(client.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
        // The status is not looked at: an odd spelling may well be refused, but its log line has
        // to hide the id all the same.
        QVERIFY(client.readUntilClosed());
        // The log line of this request names its path; wait for it.
        qsizetype pathEnd = target.indexOf('?');
        // In "/countries;sessionId=..?id=1" the semicolon at 10 comes before the question mark, so
        // the path ends there. In "/countries?id=1;sessionId=.." it comes later and the question
        // mark at 10 stands. Every row has a question mark, so pathEnd is never -1.
        if (const qsizetype semicolon = target.indexOf(';'); semicolon >= 0 && semicolon < pathEnd)
            pathEnd = semicolon;
        const QByteArray line = "GET " + target.left(pathEnd);
        QTRY_VERIFY_WITH_TIMEOUT(m_server.errorOutput().mid(logBefore).contains(line), 20000);
        const QByteArray logged = m_server.errorOutput().mid(logBefore);
        QVERIFY2(logged.contains("REDACTED"), logged.constData());
        QVERIFY2(!logged.contains(secret), logged.constData());
    }
};

// The include below is needed because a class with Q_OBJECT is defined in this source file itself.
QTEST_GUILESS_MAIN(TestServerHttp)
#include "tst_server_http.moc"
