// The social network client's Graph API calls: where tokens travel, which addresses may carry
// them, and how answers and failures reach the callback.
#include "core/HttpFixture.h"
#include "core/SettledThreads.h"
#include "core/UntrustedTlsServer.h"
#include "remoting/RequestTimeouts.h"
#include "social/GraphClient.h"
#include "social/SafeAddress.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTest>

// Makes Pace known to Qt's meta-type system, as slowServer keeps it in a column of test data.
Q_DECLARE_METATYPE(HttpFixture::Pace)

using social::GraphClient;

// Most tests start a local server, point a GraphClient at it, send one call through callAndWait
// and then look at both sides: which requests arrived, with which token and where, and what the
// callback was given. The limits in RequestTimeouts are static, so a test that changes them has to
// put them back.
class TestGraphClient : public QObject
{
    Q_OBJECT

    struct Outcome {
        // Still false after the wait if the callback did not come, which tells a lost callback
        // from a reported failure.
        bool done = false;
        // Empty when the call failed; failure then holds the reason.
        std::optional<QJsonObject> result;
        social::GraphFailure failure;
    };

    // Turns the asynchronous call into one that returns its outcome, by running the event loop
    // until the callback has come or 10 seconds have passed. A callback that already ran inside
    // call() is replaced by a marked result, which a test expecting a failure rejects.
    Outcome callAndWait(GraphClient &client, const QString &path, const social::GraphParameters &params,
                        const QByteArray &method)
    {
        // Shared with the callback, because a callback that comes after the 10 seconds would
        // otherwise write into a local that no longer exists.
        auto outcome = std::make_shared<Outcome>();
        client.call(path, [outcome](const std::optional<QJsonObject> &result, const social::GraphFailure &failure) {
            outcome->done = true;
            outcome->result = result;
            outcome->failure = failure;
        }, params, method);
        // Never from within call().
        if (outcome->done)
            return {true, QJsonObject{{"called", "synchronously"}}, {}};
        (void)QTest::qWaitFor([&] { return outcome->done; }, 10000);
        // A copy, so a late callback can no longer change what the test looks at.
        return *outcome;
    }

private slots:
    void tokensTravelInTheHeaderOrTheBody()
    {
        HttpFixture graph;
        graph.respond({200, R"({"id":"1"})"});
        // The function supplies the user's token for calls whose parameters carry no access_token
        // of their own. The base has no closing slash, and the paths below come with and without a
        // leading one; the targets must still join with a single slash.
        GraphClient client(QUrl(graph.baseUrl() + "/v23.0"), [] { return QStringLiteral("USER"); });

        // The value of fields is the text "access_token". Just the parameter with that name may be
        // taken out of the query, not one with that value.
        QVERIFY(callAndWait(client, "/104732895521", {{"fields", "access_token"}, {"access_token", "PAGE"}}, "GET").result);
        // The message holds &, =, + and %, each with a meaning in form encoding, so it survives
        // only if it is escaped on the way out.
        QVERIFY(callAndWait(client, "104732895521/feed", {{"access_token", "PAGE"}, {"message", "a&b=c+d %"}}, "POST").result);
        QVERIFY(callAndWait(client, "/me/feed", {{"message", "hi"}}, "POST").result);
        QCOMPARE(graph.requests().size(), 3);

        // A GET's own token goes in the header, never in the address.
        const auto &get = graph.requests().at(0);
        QCOMPARE(get.target, QByteArray("/v23.0/104732895521?fields=access_token"));
        QCOMPARE(get.headers.value("authorization"), QByteArray("Bearer PAGE"));
        // A POST's own token stays its parameter, in the body.
        const auto &page = graph.requests().at(1);
        QCOMPARE(page.target, QByteArray("/v23.0/104732895521/feed"));
        // With the page's token in the body, the user's token must not be sent alongside it.
        QVERIFY(!page.headers.contains("authorization"));
        QCOMPARE(page.form(), (QList<std::pair<QString, QString>>{{"access_token", "PAGE"}, {"message", "a&b=c+d %"}}));
        const auto &me = graph.requests().at(2);
        QCOMPARE(me.headers.value("authorization"), QByteArray("Bearer USER"));
        // The whole body is compared, which shows that the user's token is not repeated there.
        QCOMPARE(me.body, QByteArray("message=hi"));
    }

    // Each row gives a status and a body, then whether a result is expected, the failure text and
    // the two codes. The text is the service's message if there is one, otherwise the HTTP status,
    // or a note on the format when the status is 200.
    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("subcode");

        QTest::newRow("an object") << 200 << QByteArray(R"({"id":"7"})") << true << "" << 0 << 0;
        QTest::newRow("the service's error")
            << 400 << QByteArray(R"({"error":{"message":"Invalid OAuth access token.","type":"OAuthException","code":190}})")
            << false << "Invalid OAuth access token." << 190 << 0;
        QTest::newRow("an expired token, with its subcode")
            << 400 << QByteArray(R"({"error":{"message":"Error validating access token: Session has expired","type":"OAuthException","code":190,"error_subcode":463,"fbtrace_id":"Ab1"}})")
            << false << "Error validating access token: Session has expired" << 190 << 463;
        // An error object makes the call fail whatever the status says.
        QTest::newRow("an error object in a 200 answer")
            << 200 << QByteArray(R"({"error":{"code":100,"message":"Invalid parameter"}})") << false
            << "Invalid parameter" << 100 << 0;
        // The message is still used although both codes are dropped to 0, so the parts of an error
        // are read independently.
        QTest::newRow("codes as text are no codes")
            << 401 << QByteArray(R"({"error":{"message":"m","code":"190","error_subcode":"463"}})") << false << "m" << 0 << 0;
        // 190.5 must not be cut to 190, which is the code of a refused token in the rows above.
        QTest::newRow("a code that is not whole") << 400 << QByteArray(R"({"error":{"code":190.5}})") << false
                                                  << "HTTP status 400" << 0 << 0;
        QTest::newRow("an error that is not an object") << 400 << QByteArray(R"({"error":"expired"})") << false
                                                        << "HTTP status 400" << 0 << 0;
        QTest::newRow("an error status without a body") << 500 << QByteArray() << false << "HTTP status 500" << 0 << 0;
        // With an error status, a body that cannot be parsed falls back to the status; the next
        // row has the same kind of body under 200 and reports the format instead.
        QTest::newRow("an error status with a cut body") << 400 << QByteArray(R"({"error":{"code":190,)") << false
                                                         << "HTTP status 400" << 0 << 0;
        QTest::newRow("malformed") << 200 << QByteArray(R"({"id":)") << false << "the answer is not a JSON object" << 0 << 0;
        QTest::newRow("not an object") << 200 << QByteArray("[1,2]") << false << "the answer is not a JSON object" << 0 << 0;
        // The run of x alone is as long as the limit, and the JSON around it adds 8 bytes, so the
        // answer is just over it. The empty failure text means that the wording is not compared.
        QTest::newRow("too large") << 200 << QByteArray("{\"a\":\"" + QByteArray(GraphClient::MaxAnswerBytes, 'x') + "\"}")
                                   << false << "" << 0 << 0;
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, succeeds);
        QFETCH(QString, failure);
        HttpFixture graph;
        graph.respond({status, body});
        GraphClient client(QUrl(graph.baseUrl()), [] { return QStringLiteral("USER"); });
        const Outcome outcome = callAndWait(client, "/me/feed", {{"message", "m"}}, "POST");
        QVERIFY(outcome.done);
        QCOMPARE(bool(outcome.result), succeeds);
        if (!failure.isEmpty())
            QCOMPARE(outcome.failure.text, failure);
        // Covers the row without an expected wording: a failure must still say something.
        if (!succeeds)
            QVERIFY(!outcome.failure.text.isEmpty());
        // QTEST compares with the named column of the current row, so no QFETCH is needed for the
        // codes.
        QTEST(outcome.failure.code, "code");
        QTEST(outcome.failure.subcode, "subcode");
    }

    // A server that takes the call and never answers: the call ends as a failure once a call's
    // limit has passed (lowered here), whichever way it was sent.
    void silentServerFails_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("GET") << QByteArray("GET");
        QTest::newRow("POST") << QByteArray("POST");
    }
    void silentServerFails()
    {
        QFETCH(QByteArray, method);
        // 300 ms is far below the 10 seconds callAndWait allows, so the client's own limit ends
        // the call, not the test's wait.
        RequestTimeouts::setLimit(RequestTimeouts::Kind::Call, std::chrono::milliseconds(300));
        // Runs on each way out, including the early return of a failed QVERIFY, so the short limit
        // does not carry over into later tests.
        const auto restore = qScopeGuard([] { RequestTimeouts::setLimit(RequestTimeouts::Kind::Call, {}); });
        HttpFixture graph;
        graph.respond(HttpFixture::Response{200, {}, "application/json", true, HttpFixture::Ending::Never});
        GraphClient client(QUrl(graph.baseUrl()), [] { return QStringLiteral("USER"); });
        const Outcome outcome = callAndWait(client, "/me/feed", {{"message", "m"}}, method);
        QVERIFY(outcome.done);
        QVERIFY(!outcome.result);
        QVERIFY(!outcome.failure.text.isEmpty());
        // One request means that the call was not sent again after the timeout.
        QCOMPARE(graph.requests().size(), 1);
    }

    // A server that is never silent for long but sends next to nothing: the call fails as too
    // slow; one slow but well above the progress floor answers.
    void slowServer_data()
    {
        QTest::addColumn<HttpFixture::Pace>("pace");
        QTest::addColumn<QString>("failure"); // empty: a result
        // One byte every 20 ms is 50 bytes a second, against a floor of 20 KB. The 400 KB answer
        // would take more than two hours at that rate.
        QTest::newRow("a byte every 20 ms") << HttpFixture::Pace{1, 20, false} << QStringLiteral("the answer arrives too slowly");
        // 10 KB every 50 ms is 200 KB a second, ten times the floor, and delivers the 400 KB in
        // about 2 seconds.
        QTest::newRow("200 KB/s for 2 s") << HttpFixture::Pace{10 * 1024, 50, false} << QString();
    }
    void slowServer()
    {
        QFETCH(HttpFixture::Pace, pace);
        QFETCH(QString, failure);
        // At least 20 KB must arrive per second. Both this and the limit below are undone by the
        // guard.
        RequestTimeouts::setProgressFloor({20 * 1024, std::chrono::seconds(1)});
        // Raised to 10 minutes so that the time limit cannot end the slow call first; what is left
        // to stop it is the floor.
        RequestTimeouts::setLimit(RequestTimeouts::Kind::Call, std::chrono::minutes(10));
        const auto restore = qScopeGuard([] {
            RequestTimeouts::setProgressFloor({});
            RequestTimeouts::setLimit(RequestTimeouts::Kind::Call, {});
        });
        HttpFixture graph;
        HttpFixture::Response answer{200, "{\"id\":\"" + QByteArray(400 * 1024, '7') + "\"}"};
        answer.pace = pace;
        graph.respond(answer);
        GraphClient client(QUrl(graph.baseUrl()), [] { return QStringLiteral("USER"); });
        const Outcome outcome = callAndWait(client, "/me", {}, "GET");
        QVERIFY(outcome.done);
        QCOMPARE(bool(outcome.result), failure.isEmpty());
        // Compared for the successful row too, where the failure text has to be empty.
        QCOMPARE(outcome.failure.text, failure);
    }

    // The Graph API server answers a call with a redirect: to itself it is followed with the
    // token; to another port of this machine (another origin) the call fails and that server
    // never hears of the call, whichever way the token travels.
    void redirectsStayWithTheOrigin_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("sameOrigin");
        QTest::addColumn<QByteArray>("secret"); // what must reach no other server

        // A 307 or 308 tells the client to repeat the same method and body at the new address, so
        // following it would carry a token in the body along as well.
        QTest::newRow("user token in the header, elsewhere") << QByteArray("POST") << 307 << "/me/feed" << false << QByteArray("USER");
        QTest::newRow("page token in the body, elsewhere") << QByteArray("POST") << 307 << "/104732895521/feed" << false << QByteArray("PAGE");
        // A GET carries the page's token in the header, so this row covers a header token that is
        // not the user's.
        QTest::newRow("page token of a GET, elsewhere") << QByteArray("GET") << 302 << "/104732895521" << false << QByteArray("PAGE");
        QTest::newRow("user token, same server") << QByteArray("POST") << 307 << "/me/feed" << true << QByteArray("USER");
        QTest::newRow("page token in the body, same server") << QByteArray("POST") << 308 << "/104732895521/feed" << true << QByteArray("PAGE");
    }
    void redirectsStayWithTheOrigin()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QString, path);
        QFETCH(bool, sameOrigin);
        QFETCH(QByteArray, secret);
        HttpFixture other;
        other.respond({200, R"({"id":"2"})"});
        HttpFixture graph;
        // Both fixtures run on the same machine and differ in port, which is enough to make them
        // separate origins.
        const QByteArray target = (sameOrigin ? graph.baseUrl() : other.baseUrl()).toUtf8() + "/moved";
        // The redirect goes to /moved, which answers normally, so following it within the origin
        // ends after one step instead of looping.
        graph.respond([status, target](const HttpFixture::Request &request) {
            if (request.path == "/moved")
                return HttpFixture::Response{200, R"({"id":"1"})"};
            return HttpFixture::Response{status, {}, "text/plain", true, HttpFixture::Ending::Whole, {{"Location", target}}};
        });
        GraphClient client(QUrl(graph.baseUrl()), [] { return QStringLiteral("USER"); });
        social::GraphParameters params{{"message", "m"}};
        // Without this parameter the client falls back to the token "USER" from its function, so
        // the secret column decides which way the token travels.
        if (secret == "PAGE")
            params.prepend({"access_token", "PAGE"});
        const Outcome outcome = callAndWait(client, path, params, method);
        QVERIFY(outcome.done);
        // Checked before the outcome: a call that failed but had reached the other server would
        // already have handed over the token.
        QCOMPARE(other.requests().size(), 0);
        QCOMPARE(bool(outcome.result), sameOrigin);
        if (!sameOrigin) {
            QVERIFY(!outcome.failure.text.isEmpty());
            // The first server saw the original call and nothing after it.
            QCOMPARE(graph.requests().size(), 1);
            return;
        }
        // Followed within the origin: the moved call still carries its token.
        QCOMPARE(graph.requests().size(), 2);
        const auto &moved = graph.requests().at(1);
        QCOMPARE(moved.path, QByteArray("/moved"));
        // The token may arrive in either place, depending on how it was first sent: in the header
        // for "USER", in the form for "PAGE" in a POST.
        QVERIFY(moved.headers.value("authorization") == "Bearer " + secret
                || moved.form().contains({QStringLiteral("access_token"), QString::fromLatin1(secret)}));
    }

    void refusedWithoutSending_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("userToken");
        // LOCAL is replaced by the fixture's address in the test, since the fixture does not exist
        // yet when the rows are built.
        QTest::newRow("no token at all") << "LOCAL" << "";
        QTest::newRow("plain http to another machine") << "http://192.0.2.1/v23.0/" << "USER";
        // The host is this machine, so it is the scheme alone that has to cause the refusal.
        QTest::newRow("not http") << "ftp://127.0.0.1/" << "USER";
    }
    void refusedWithoutSending()
    {
        QFETCH(QString, base);
        QFETCH(QString, userToken);
        HttpFixture graph;
        graph.respond({200, R"({"id":"1"})"});
        // The function returns the row's token; an empty one, with no access_token among the
        // parameters, leaves the call without any token.
        GraphClient client(QUrl(base == QLatin1String("LOCAL") ? graph.baseUrl() : base), [userToken] { return userToken; });
        const Outcome outcome = callAndWait(client, "/me/feed", {{"message", "m"}}, "POST");
        QVERIFY(outcome.done);
        QVERIFY(!outcome.result);
        QVERIFY(!outcome.failure.text.isEmpty());
        QCOMPARE(graph.requests().size(), 0);
    }

    void untrustedCertificateFailsBeforeTheTokenGoesOut()
    {
        // Without TLS support in Qt there is no handshake to test, so the test is skipped, not
        // failed.
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        UntrustedTlsServer server;
        QVERIFY(server.isListening());
        GraphClient client(QUrl(server.baseUrl() + "/v23.0/"), [] { return QStringLiteral("USER"); });
        const Outcome outcome = callAndWait(client, "/me/feed", {{"message", "m"}}, "POST");
        QVERIFY(outcome.done);
        QVERIFY(!outcome.result);
        // The client has to break off during the handshake, before it writes the request that
        // holds the token; a failure reported afterwards would be too late.
        QCOMPARE(server.requestsRead(), 0);
    }

    // Any host will do over https, while plain http is accepted just for this machine, in its
    // numeric forms and as localhost.
    void secureAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("safe");
        QTest::newRow("https") << "https://graph.facebook.com/v23.0/me" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/social/graph/me" << true;
        QTest::newRow("http localhost") << "http://localhost:8080/x" << true;
        QTest::newRow("http ipv6 loopback") << "http://[::1]:8080/x" << true;
        QTest::newRow("http elsewhere") << "http://graph.facebook.com/me" << false;
        // The name begins like the loopback address but belongs to another domain, so the whole
        // host has to be compared, not its beginning.
        QTest::newRow("http loopback-looking name") << "http://127.0.0.1.example.com/x" << false;
    }
    void secureAddresses()
    {
        QFETCH(QString, address);
        QTEST(social::carriesSecretsSafely(QUrl(address)), "safe");
    }
};

// Written out instead of using Qt's macro, because an object has to exist before the application
// object. As the first local it is also destroyed last, after the test and the application.
int main(int argc, char **argv)
{
    SettledThreads settled;
    QCoreApplication app(argc, argv);
    TestGraphClient test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_graphclient.moc"
