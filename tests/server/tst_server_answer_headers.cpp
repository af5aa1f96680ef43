// The HTTP layer's last guard: an answer whose headers a handler filled with a line break
// or a NUL is never written as it is, whichever handler made it.
#include "HttpRouter.h"
#include "HttpService.h"
#include "server/RawSocket.h"

#include <QTest>

#include <thread>

using namespace tarvelo::server;

// Runs a real HttpService on a loopback port and sends it raw requests whose query names the
// header that the single route sets. The test slot then reads the answer's head as text, where a
// smuggled line would show. Router, service and serving thread are shared by all rows:
// initTestCase starts them once and cleanupTestCase ends them.
class TestServerAnswerHeaders : public QObject
{
    Q_OBJECT

private:
    // Declared before m_http, which is built from it, so that it is also destroyed after it.
    HttpRouter m_router;
    std::unique_ptr<HttpService> m_http;
    std::thread m_serving;
    int m_port = 0;

private slots:
    void initTestCase()
    {
        // The header to set comes in the request, so one route serves every row.
        m_router.get("/echo", [](const HttpRequest &req, HttpResponse &res) {
            const std::string *name = req.queryValue("name");
            const std::string *value = req.queryValue("value");
            const std::string *type = req.queryValue("type");
            if (name && value)
                res.setHeader(*name, *value);
            res.setContent("body", type ? *type : std::string("text/plain"));
        });
        m_http = std::make_unique<HttpService>(m_router, 1);
        // Port 0 lets the system pick a free port, and bind returns the one it got.
        m_port = m_http->bind("127.0.0.1", 0);
        QVERIFY(m_port > 0);
        m_serving = std::thread([this] { m_http->run(); });
    }

    void cleanupTestCase()
    {
        // The thread can be joined only once run() has returned, and the service goes away only
        // after the thread that uses it has ended.
        m_http->stop();
        if (m_serving.joinable()) // not when initTestCase failed to bind
            m_serving.join();
        m_http.reset();
    }

    void controlCharactersNeverWritten_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("status");
        // A tab is a control character too, but it must pass and arrive unchanged.
        QTest::newRow("a plain value") << QByteArray("name=X-Note&value=plain%20text%09tab") << 200;
        QTest::newRow("CR LF in a value") << QByteArray("name=X-Note&value=a%0D%0ASet-Cookie:%20injected=1") << 500;
        QTest::newRow("LF in a value") << QByteArray("name=X-Note&value=a%0ASet-Cookie:%20injected=1") << 500;
        QTest::newRow("CR in a value") << QByteArray("name=X-Note&value=a%0DSet-Cookie:%20injected=1") << 500;
        QTest::newRow("NUL in a value") << QByteArray("name=X-Note&value=a%00Set-Cookie:%20injected=1") << 500;
        QTest::newRow("CR LF in a name") << QByteArray("name=Set-Cookie:%20injected=1%0D%0AX-Note&value=a") << 500;
        // No control character here: written out, the line would read as X-Note with the value
        // "injected: a".
        QTest::newRow("a colon in a name") << QByteArray("name=X-Note:%20injected&value=a") << 500;
        QTest::newRow("an empty name") << QByteArray("name=&value=injected") << 500;
        // Without name and value the route sets no header, so the content type is the only way in.
        QTest::newRow("CR LF in the content type") << QByteArray("type=text/plain%0D%0ASet-Cookie:%20injected=1") << 500;
    }

    void controlCharactersNeverWritten()
    {
        QFETCH(QByteArray, query);
        QFETCH(int, status);
        RawSocket client(m_port);
        QVERIFY(client.send("GET /echo?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        const auto answers = client.answers(1);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0].status, status);
        // Each refused row carries this word in its header, so its absence shows that no part of
        // the header got out.
        QVERIFY2(!answers[0].head.contains("injected"), answers[0].head.constData());
        QVERIFY(!answers[0].head.contains('\0'));
        if (status == 200)
            QVERIFY(answers[0].head.contains("\r\nX-Note: plain text\ttab\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestServerAnswerHeaders)
#include "tst_server_answer_headers.moc"
