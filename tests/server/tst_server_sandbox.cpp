// The social network sandbox against parameters that carry line breaks or NULs: each is
// refused, and none reaches a header of the answer (a redirect's Location, above all).
#include "server/RawSocket.h"
#include "server/ServerProcess.h"

#include <QRegularExpression>

namespace {

// What is appended to a parameter to make it an attack: a header that must never appear.
const QByteArray kInjected = "Set-Cookie: injected=1";

struct Endpoint
{
    const char *name;
    QByteArray method;
    QByteArray path;
    // "name=value" pairs, values percent-encoded as sent; {token} is a valid user token.
    QList<QByteArray> params;
    int status; // the answer without an attack
};

QList<Endpoint> endpoints()
{
    const QByteArray redirect = "redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fdone";
    return {
        { "dialog", "GET", "/social/dialog/oauth",
          { "client_id=123", redirect, "response_type=token", "scope=publish_actions", "state=s1" }, 200 },
        { "decide, Allow", "POST", "/social/dialog/oauth/decide", { "client_id=123", redirect, "state=s1", "choice=allow" }, 302 },
        { "decide, Cancel", "POST", "/social/dialog/oauth/decide", { "client_id=123", redirect, "state=s1", "choice=cancel" }, 302 },
        { "feed post", "POST", "/social/graph/v23.0/me/feed", { "message=hello", "access_token={token}" }, 200 },
        { "page token", "GET", "/social/graph/12345", { "fields=access_token", "access_token={token}" }, 200 },
        { "page feed post", "POST", "/social/graph/12345/feed", { "message=hello", "access_token={token}" }, 200 },
        { "posts page", "GET", "/social/", { "note=x" }, 200 },
    };
}

} // namespace

class TestServerSandbox : public QObject
{
    Q_OBJECT

private:
    ServerProcess m_server;
    QByteArray m_token;

    // One request, parameters in the query for GET and in a form body for POST; the answer.
    RawSocket::Answer send(const QByteArray &method, const QByteArray &path, QByteArray params)
    {
        params.replace("{token}", m_token);
        QByteArray request;
        if (method == "GET") {
            request = "GET " + path + "?" + params + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        } else {
            request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                + QByteArray::number(params.size()) + "\r\n\r\n" + params;
        }
        RawSocket client(m_server.port());
        if (!client.send(request) || !client.readUntilClosed())
            return {};
        const auto answers = client.answers(1, 0);
        return answers.isEmpty() ? RawSocket::Answer {} : answers.front();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start(/*sampleData=*/true, { QStringLiteral("--social-sandbox") }));
        const auto login = send("POST", "/social/dialog/oauth/decide",
                                "client_id=123&redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fdone&state=s&choice=allow");
        QCOMPARE(login.status, 302);
        const auto token = QRegularExpression(QStringLiteral("#access_token=([^&\r]+)")).match(QString::fromLatin1(login.head));
        QVERIFY2(token.hasMatch(), login.head.constData());
        m_token = token.captured(1).toLatin1();
    }

    void cleanupTestCase() { QCOMPARE(m_server.stop(), 0); }

    void lineBreaksAndNulRefused_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("params");
        QTest::addColumn<int>("status");
        const QList<QPair<const char *, QByteArray>> breaks { { "CR LF", "%0D%0A" }, { "LF", "%0A" }, { "NUL", "%00" } };
        for (const Endpoint &e : endpoints()) {
            // Without an attack the same call succeeds, so a refusal below is the attack's.
            QTest::addRow("%s: as it should be", e.name) << e.method << e.path << e.params.join('&') << e.status;
            for (qsizetype i = 0; i < e.params.size(); ++i) {
                const QByteArray name = e.params[i].left(e.params[i].indexOf('='));
                for (const auto &[breakName, encoded] : breaks) {
                    QList<QByteArray> params = e.params;
                    params[i] += encoded + QUrl::toPercentEncoding(QString::fromLatin1(kInjected));
                    QTest::addRow("%s: %s with %s", e.name, name.constData(), breakName)
                        << e.method << e.path << params.join('&') << 400;
                }
            }
            // A parameter's name is a parameter too.
            QTest::addRow("%s: a name with CR LF", e.name)
                << e.method << e.path << e.params.join('&') + "&x%0D%0A" + QUrl::toPercentEncoding(QString::fromLatin1(kInjected)) + "=1"
                << 400;
        }
    }

    void lineBreaksAndNulRefused()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, params);
        QFETCH(int, status);
        const auto answer = send(method, path, params);
        QCOMPARE(answer.status, status);
        QVERIFY2(!answer.head.contains("injected"), answer.head.constData());
        // Every header line is one the server meant: a name, a colon, a value.
        static const QRegularExpression headerLine(QStringLiteral("^[A-Za-z0-9-]+: [^\\r\\n\\x00]*$"));
        for (QByteArray line : answer.head.split('\n').mid(1)) {
            if (line.endsWith('\r'))
                line.chop(1);
            QVERIFY2(headerLine.match(QString::fromLatin1(line)).hasMatch(), line.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestServerSandbox)
#include "tst_server_sandbox.moc"
