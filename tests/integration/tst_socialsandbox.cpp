// The reference server's social network sandbox: its login dialog and its answers, its Graph
// API with the real service's answers and errors, tokens it ends on request, and the app's
// posts landing on it as the sharing switches say.
#include "core/TestHome.h"
#include "server/ServerProcess.h"

#include "model/GlobalSettings.h"
#include "model/proxy/FBProxy.h"
#include "model/proxy/UserProxy.h"
#include "social/GraphClient.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

using model::proxy::FBProxy;
using model::proxy::UserProxy;

namespace {
// Used in Graph paths and also written to the app's configuration as BirderFacebookID, so the
// app's page posts and the expected lines name the same feed.
const QString Page = QStringLiteral("104732895521");
} // namespace

// Each test function, and each row of a data-driven one, talks over HTTP to a server process that
// init() starts and cleanup() stops. Most tests get a user token by posting the dialog's decision
// form, use it on the Graph paths, and then read /social/posts to see what landed. Only
// appPostsLandOnTheSandbox() goes through the app's own FBProxy and GraphClient; the others build
// their requests by hand in exchange().
class TestSocialSandbox : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Replaced for each row, so tokens and the server's address must be fetched again after
    // init().
    std::unique_ptr<ServerProcess> m_server;
    QNetworkAccessManager m_nam;

    // exchange() fills this by position, so the order of the fields matters. For a body that is
    // not a JSON object json() gives an empty object, and lookups in it yield empty strings and
    // zeros.
    struct Answer {
        int status = 0;
        QByteArray body;
        QByteArray location;
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };
    // Sends one request and runs the event loop until it is answered. If nothing comes within 20
    // seconds the status attribute is missing and status becomes 0, which matches none of the
    // expected codes.
    Answer exchange(const QByteArray &method, const QString &path, const QByteArray &body = {},
                    const QByteArray &authorization = {})
    {
        // Joined as text, so a "?" in the path still starts the query.
        QNetworkRequest request(QUrl(m_server->url(QString()).toString() + path));
        // The dialog's token or error is in the Location header of its 302. Following the redirect
        // would put the target page's answer in its place.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        if (method == "POST")
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        QNetworkReply *reply = m_nam.sendCustomRequest(request, method, body);
        QSignalSpy done(reply, &QNetworkReply::finished);
        // The spy's wait() only ends on a new signal, so waiting on a reply that has already
        // finished would use up the whole 20 seconds.
        if (!reply->isFinished())
            done.wait(20000);
        // Everything needed is copied out here, before the reply is handed to the event loop for
        // deletion.
        Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->rawHeader("Location")};
        reply->deleteLater();
        return a;
    }
    // An address on the test server itself, so the dialog accepts it as this machine.
    // dialogAnswers() also expects the Location to start with it.
    QString redirect() const { return m_server->url(QStringLiteral("/social/connect/login_success.html")).toString(); }
    // The form the dialog's buttons send. The address and state are percent-encoded before they go
    // in: the state "st&=1" travels as "st%26%3D1", so its "&" cannot start another field.
    QByteArray decideForm(const QString &choice, const QString &state) const
    {
        QUrlQuery q;
        q.addQueryItem("client_id", "184298374651123");
        q.addQueryItem("redirect_uri", QString::fromLatin1(QUrl::toPercentEncoding(redirect())));
        q.addQueryItem("state", QString::fromLatin1(QUrl::toPercentEncoding(state)));
        q.addQueryItem("choice", choice);
        return q.query(QUrl::FullyEncoded).toLatin1();
    }
    // A user token, through the dialog's Allow.
    QString userToken()
    {
        const Answer a = exchange("POST", "/social/dialog/oauth/decide", decideForm("allow", "s1"));
        // Allow puts its answer after the "#", in the same key=value form as a query, so QUrlQuery
        // can read it. If there is no token there, the result is an empty string.
        const QUrlQuery fragment(QUrl(QString::fromLatin1(a.location)).fragment());
        return fragment.queryItemValue("access_token");
    }
    // Asks the server anew on each call, which lets appPostsLandOnTheSandbox() poll it until the
    // posts arrive.
    QJsonArray posts() { return QJsonDocument::fromJson(exchange("GET", "/social/posts").body).array(); }

private slots:
    // Rows of one function share a database name, since only the function's name goes into it.
    // endedTokensAreRefused() leaves one post per row and expects none at the start of the next,
    // so it relies on a newly started sandbox listing no earlier posts.
    void init()
    {
        m_server = std::make_unique<ServerProcess>(m_dir.filePath(QStringLiteral("s%1.db").arg(QTest::currentTestFunction())));
        QVERIFY(m_server->start(false, {QStringLiteral("--social-sandbox")}));
    }
    void cleanup()
    {
        // The client set by appPostsLandOnTheSandbox() is a local variable, already destroyed when
        // this runs. Clearing the pointer keeps later code from reaching it, also when that test
        // returned early on a failed check.
        FBProxy::setClient(nullptr);
        // A server that ends with another exit code fails the test that used it, even if its own
        // checks passed.
        QCOMPARE(m_server->stop(), 0);
        m_server.reset();
    }

    void dialogShowsTheAppAndThePermissions()
    {
        QUrlQuery q;
        q.addQueryItem("client_id", "184298374651123");
        q.addQueryItem("redirect_uri", QString::fromLatin1(QUrl::toPercentEncoding(redirect())));
        q.addQueryItem("response_type", "token");
        q.addQueryItem("scope", "manage_pages,publish_stream,user_website,user_status,user_about_me");
        // A character with meaning in HTML, to see that the state is escaped when the page carries
        // it in a form field.
        q.addQueryItem("state", "a<b");
        const Answer page = exchange("GET", "/social/dialog/oauth?" + q.query(QUrl::FullyEncoded));
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("<h2 id=\"app\">Tarvelo</h2>"));
        // The comma-separated scope comes back as list items in the order it was asked for.
        QVERIFY(page.body.contains("<li>manage_pages</li><li>publish_stream</li><li>user_website</li>"
                                   "<li>user_status</li><li>user_about_me</li>"));
        QVERIFY(page.body.contains(">Allow</button>") && page.body.contains(">Cancel</button>"));
        QVERIFY(page.body.contains("value=\"a&lt;b\""));
    }

    void dialogAnswers_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("expectedStart");
        QTest::newRow("allow: token and state in the fragment") << "allow" << "#access_token=EAAU";
        QTest::newRow("cancel: access_denied and state in the query") << "cancel" << "?error=access_denied&";
    }
    void dialogAnswers()
    {
        QFETCH(QString, choice);
        QFETCH(QString, expectedStart);
        // The state holds both query delimiters. Unless the server encodes them in the Location,
        // the value read back below would be cut at the "&".
        const Answer a = exchange("POST", "/social/dialog/oauth/decide", decideForm(choice, "st&=1"));
        QCOMPARE(a.status, 302);
        const QString location = QString::fromLatin1(a.location);
        QVERIFY2(location.startsWith(redirect() + expectedStart), qPrintable(location));
        const QUrl url(location);
        // Allow answers in the fragment and Cancel in the query, so the state is looked for where
        // the choice puts it.
        const QUrlQuery answer(choice == QLatin1String("allow") ? url.fragment() : url.query());
        QCOMPARE(answer.queryItemValue("state", QUrl::FullyDecoded), QStringLiteral("st&=1"));
    }

    void dialogSendsTokensOnlyToThisMachine_data()
    {
        QTest::addColumn<QString>("redirectUri");
        QTest::addColumn<int>("status");
        QTest::newRow("another machine") << "https://evil.example/cb" << 400;
        // The host here is loopback, but an address with a user part is refused all the same.
        QTest::newRow("a user part") << "http://evil@127.0.0.1/cb" << 400;
        QTest::newRow("a loopback-looking name") << "http://127.0.0.1.evil.example/cb" << 400;
        // Nothing has to listen on this port, because exchange() does not follow the redirect.
        QTest::newRow("this machine") << "http://127.0.0.1:9/cb" << 302;
        // The one address outside this machine that is accepted here; the next row has the same
        // host with another page and gets 400.
        QTest::newRow("the app's default redirect address")
            << "https://www.facebook.com/connect/login_success.html" << 302;
        QTest::newRow("another page of the real service") << "https://www.facebook.com/connect/other.html" << 400;
    }
    void dialogSendsTokensOnlyToThisMachine()
    {
        QFETCH(QString, redirectUri);
        // Encoded so that the address's own "@", ":" and "/" stay inside one form value.
        const QByteArray form = "client_id=1&state=s&choice=allow&redirect_uri=" + QUrl::toPercentEncoding(redirectUri);
        QTEST(exchange("POST", "/social/dialog/oauth/decide", form).status, "status");
    }

    // The real service's error shape: {"error": {"message", "type", "code", "fbtrace_id"}}.
    void graphErrors_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("token"); // USER, PAGE, a literal, or empty
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");

        QTest::newRow("no token") << QByteArray("POST") << "me/feed" << "" << 400 << 2500;
        QTest::newRow("unknown token") << QByteArray("POST") << "me/feed" << "EAAUnot-issued" << 400 << 190;
        // The first number is the HTTP status and the second the Graph error code, so this row
        // means status 403 with error code 200, not a success.
        QTest::newRow("page token on the user's feed") << QByteArray("POST") << "me/feed" << "PAGE" << 403 << 200;
        QTest::newRow("page token asking for a page token")
            << QByteArray("GET") << Page + "?fields=access_token" << "PAGE" << 403 << 200;
        QTest::newRow("another page's token") << QByteArray("POST") << "999999999999/feed" << "PAGE" << 403 << 200;
        QTest::newRow("unknown path") << QByteArray("GET") << "me/friends" << "USER" << 400 << 2500;
        QTest::newRow("not a page id") << QByteArray("POST") << "birders/feed" << "USER" << 404 << 803;
        // The "x=1" only marks the path, so that graphErrors() sends it without a body and the
        // message is missing.
        QTest::newRow("no message") << QByteArray("POST") << "me/feed?x=1" << "USER" << 400 << 100;
    }
    void graphErrors()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, token);
        // Both tokens are fetched for each row, including those that send neither, so a row's
        // refusal is known to come from a sandbox that does issue tokens.
        const QString user = userToken();
        const QString page = exchange("GET", "/social/graph/v23.0/" + Page + "?fields=access_token", {}, "Bearer " + user.toLatin1())
                                 .json().value("access_token").toString();
        QVERIFY(user.startsWith("EAAU") && page.startsWith("EAAP"));
        // USER and PAGE stand for the tokens just issued; other text is sent as it is.
        const QString sent = token == QLatin1String("USER") ? user : token == QLatin1String("PAGE") ? page : token;
        // Only a path that ends in "feed" gets a message: "me/feed" sends "message=hi", while
        // "me/feed?x=1" and the GET rows send an empty body.
        const QByteArray body = path.contains(QLatin1String("feed?")) || !path.endsWith(QLatin1String("feed")) ? QByteArray() : QByteArray("message=hi");
        // An empty token leaves the Authorization header out altogether, which is the "no token"
        // case rather than an unknown one.
        const Answer a = exchange(method, "/social/graph/v23.0/" + path, body, sent.isEmpty() ? QByteArray() : "Bearer " + sent.toLatin1());
        QTEST(a.status, "status");
        const QJsonObject error = a.json().value("error").toObject();
        QTEST(error.value("code").toInt(), "code");
        QCOMPARE(error.value("type").toString(), QStringLiteral("OAuthException"));
        QVERIFY(!error.value("message").toString().isEmpty());
        QVERIFY(!error.value("fbtrace_id").toString().isEmpty());
        // A refused request must not leave a post behind.
        QCOMPARE(posts().size(), 0);
    }

    // Every token issued so far ends at once, as the real service ends them: refused with code
    // 190 and the subcode of how it ended; tokens issued afterwards work.
    void endedTokensAreRefused_data()
    {
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<int>("subcode");
        QTest::addColumn<QString>("messageStart");
        QTest::newRow("expired") << QByteArray("expired") << 463 << "Error validating access token: Session has expired on ";
        QTest::newRow("no reason: expired") << QByteArray() << 463 << "Error validating access token: Session has expired on ";
        QTest::newRow("revoked") << QByteArray("revoked") << 460 << "Error validating access token: The session has been invalidated";
        QTest::newRow("logged out") << QByteArray("loggedOut") << 467 << "Error validating access token: The session is invalid";
    }
    void endedTokensAreRefused()
    {
        QFETCH(QByteArray, reason);
        QFETCH(int, subcode);
        QFETCH(QString, messageStart);
        const QByteArray user = "Bearer " + userToken().toLatin1();
        // Taken while the user token still works, because the page token must be shown to end
        // along with it.
        const QString page = exchange("GET", "/social/graph/v23.0/" + Page + "?fields=access_token", {}, user)
                                 .json().value("access_token").toString();
        QVERIFY(exchange("GET", "/social/").body.contains("<form method=\"post\" action=\"/social/tokens/expire\">"));

        // With no reason the body is empty, and the row expects the same subcode as "expired".
        const Answer ended = exchange("POST", "/social/tokens/expire", reason.isEmpty() ? QByteArray() : "reason=" + reason);
        QCOMPARE(ended.status, 303);
        QCOMPARE(ended.location, QByteArray("/social/"));

        // Covers posting with the user token, asking for a page token with it, and posting with
        // the page token. The last sends its token as the access_token form field, so that way in
        // is checked as well as the header.
        const Answer refusals[] = {exchange("POST", "/social/graph/v23.0/me/feed", "message=hi", user),
                                   exchange("GET", "/social/graph/v23.0/" + Page + "?fields=access_token", {}, user),
                                   exchange("POST", "/social/graph/v23.0/" + Page + "/feed",
                                            "message=hi&access_token=" + QUrl::toPercentEncoding(page))};
        for (const Answer &a : refusals) {
            QCOMPARE(a.status, 400);
            const QJsonObject error = a.json().value("error").toObject();
            QCOMPARE(error.value("code").toInt(), 190);
            QCOMPARE(error.value("error_subcode").toInt(), subcode);
            QCOMPARE(error.value("type").toString(), QStringLiteral("OAuthException"));
            QVERIFY2(error.value("message").toString().startsWith(messageStart), qPrintable(error.value("message").toString()));
            QVERIFY(!error.value("fbtrace_id").toString().isEmpty());
        }
        QCOMPARE(posts().size(), 0);

        // A token issued after the ending works, and the count of one shows that none of the
        // refused posts was stored.
        const Answer fresh = exchange("POST", "/social/graph/v23.0/me/feed", "message=after", "Bearer " + userToken().toLatin1());
        QCOMPARE(fresh.status, 200);
        QCOMPARE(posts().size(), 1);
    }

    // Neither an unknown reason nor a GET may end tokens: the token issued beforehand must still
    // be able to post at the end.
    void endingTokensWantsAKnownReason()
    {
        const QByteArray user = "Bearer " + userToken().toLatin1();
        QCOMPARE(exchange("POST", "/social/tokens/expire", "reason=forgotten").status, 400);
        QCOMPARE(exchange("GET", "/social/tokens/expire").status, 404);
        QCOMPARE(exchange("POST", "/social/graph/v23.0/me/feed", "message=still valid", user).status, 200);
    }

    // The app's own publishing against the sandbox: who authorised each post, and its text.
    void appPostsLandOnTheSandbox_data()
    {
        QTest::addColumn<bool>("site");
        QTest::addColumn<QStringList>("expected"); // "feed|token|message"
        const QString info = QStringLiteral("I've just added some more information!  Country: Kenya, Location: Lake Nakuru, "
                                            "Date: 3 May, Info: Flamingos <pink> & pelicans");
        const QString userSite = QStringLiteral("I've just added a site!  Country: Kenya, Location: Rift Valley, "
                                                "Site Name: Lake Bogoria, Date: 4 May");
        // For a new site the two feeds get different openings: the user's says a site was added,
        // the page's speaks of more information.
        const QString pageSite = QStringLiteral("I've just added some more information!  Country: Kenya, Location: Rift Valley, "
                                                "Site Name: Lake Bogoria, Date: 4 May");
        QTest::newRow("information: both feeds with the user's token")
            << false << QStringList{"me|user|" + info, Page + "|user|" + info};
        QTest::newRow("site: the page feed with the page token")
            << true << QStringList{"me|user|" + userSite, Page + "|page|" + pageSite};
    }
    void appPostsLandOnTheSandbox()
    {
        QFETCH(bool, site);
        QFETCH(QStringList, expected);
        const QString conf = m_dir.filePath(QStringLiteral("app.conf"));
        QVERIFY(TestHome::write(conf, "BirderFacebookID=" + Page.toUtf8() + "\n"));
        model::GlobalSettings::load({QStringLiteral("app"), QStringLiteral("--config"), conf});
        // The token is read through the callback instead of being fixed here, so the client can be
        // made before setToken() below. With no token set it gets an empty string.
        social::GraphClient client(m_server->url(QStringLiteral("/social/graph/v23.0/")),
                                   [] { return UserProxy::Token().value_or(QString()); });
        FBProxy::setClient(&client);
        UserProxy::setToken(userToken());
        // Both sharing switches are on, which is why each row expects one post on the user's feed
        // and one on the page's.
        UserProxy::setAddToStream(true);
        UserProxy::setAddBirderStream(true);
        // The information and the site are both set in each row, so only the Send call chosen
        // below decides which text goes out.
        FBProxy::setInfo({QStringLiteral("Kenya"), QStringLiteral("Lake Nakuru"), QStringLiteral("3 May"),
                          QStringLiteral("Flamingos <pink> & pelicans")});
        model::proxy::SiteSummary s;
        s.site = QStringLiteral("Lake Bogoria");
        s.date = QStringLiteral("4 May");
        s.location = QStringLiteral("Rift Valley");
        s.country = QStringLiteral("Kenya");
        FBProxy::setSite(s);
        site ? FBProxy::SendSiteInfo() : FBProxy::SendInfo();

        QStringList seen;
        // Sending returns before the posts have landed, so the list is rebuilt on each poll until
        // it is long enough. Accepting a longer list lets an extra post reach the comparison below
        // and fail it there.
        QVERIFY(QTest::qWaitFor([&] {
            seen.clear();
            for (const QJsonValue &p : posts())
                seen << p["feed"].toString() + '|' + p["token"].toString() + '|' + p["message"].toString();
            return seen.size() >= expected.size();
        }, 20000));
        // Sorted on both sides, so the order in which the two posts land does not matter.
        seen.sort();
        expected.sort();
        QCOMPARE(seen, expected);

        // The page lists them, escaped.
        const Answer page = exchange("GET", "/social/");
        // Each row posts only one of these texts, so either will do.
        QVERIFY(page.body.contains("Lake Bogoria") || page.body.contains("Flamingos &lt;pink&gt; &amp; pelicans"));
        QVERIFY(!page.body.contains("<pink>"));
        // Tokens never reach the access log.
        QVERIFY(!m_server->errorOutput().contains(UserProxy::Token()->toLatin1()));
    }
};

// The test object holds a network access manager, which needs the application object, so it is
// made after it and destroyed before it.
int main(int argc, char **argv)
{
    TestHome home;
    QCoreApplication app(argc, argv);
    TestSocialSandbox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_socialsandbox.moc"
