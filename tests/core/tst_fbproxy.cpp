#include "core/TestHome.h"
// Social publishing: the three messages byte for byte, and for each pair of sharing switches
// and kind of summary the exact Graph API requests (method, path, parameters, which token) in
// the order issued, as they reach a small Graph API stand-in; which refusals count as an
// invalid session, and the refused post going out again, the same, after a new login.
#include "core/HttpFixture.h"
#include "model/GlobalSettings.h"
#include "model/proxy/FBProxy.h"
#include "model/proxy/ShareRecovery.h"
#include "model/proxy/UserProxy.h"
#include "social/GraphClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using model::proxy::ShareRecovery;
using model::proxy::FBProxy;
using model::proxy::InformationSummary;
using model::proxy::SiteSummary;
using model::proxy::UserProxy;

namespace {

const QString Page = QStringLiteral("104732895521");

const QByteArray Expired = R"({"error":{"message":"Error validating access token: Session has expired on Friday, 25-Dec-26 10:00:00 UTC.","type":"OAuthException","code":190,"error_subcode":463,"fbtrace_id":"AbC1"}})";

// The token a request carries: its Authorization header's, else its access_token parameter.
QString tokenOf(const HttpFixture::Request &r)
{
    const QByteArray auth = r.headers.value("authorization");
    if (auth.startsWith("Bearer "))
        return QString::fromUtf8(auth.mid(7));
    for (const auto &[name, value] : r.form())
        if (name == QLatin1String("access_token"))
            return value;
    return {};
}

// One request as the stand-in saw it: "METHOD path params [token]", the parameters
// form-decoded in their order, the token named by where it came from.
QString describe(const HttpFixture::Request &r)
{
    QStringList params;
    for (const auto &[name, value] : r.form())
        params << name + QLatin1Char('=') + value;
    const QByteArray auth = r.headers.value("authorization");
    const QString token = auth.isEmpty() ? QStringLiteral("no header") : QString::fromUtf8(auth);
    return QStringLiteral("%1 %2 %3 [%4]")
        .arg(QString::fromLatin1(r.method), QString::fromLatin1(r.path), params.join(QLatin1Char('&')), token);
}

InformationSummary sampleInfo()
{
    return {QStringLiteral("Spain"), QStringLiteral("Do\u00f1ana"), QStringLiteral("1 May"), QStringLiteral("Spoonbills & storks")};
}

// An access manager that notes each request in the order the app issues it, as "METHOD path":
// requests issued one after the other may reach the stand-in over different connections, in
// either order.
class IssuingNetwork : public QNetworkAccessManager
{
public:
    QStringList issued;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        const QByteArray verb = op == GetOperation    ? QByteArray("GET")
                                : op == PostOperation ? QByteArray("POST")
                                                      : request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
        issued << QString::fromLatin1(verb) + QLatin1Char(' ') + request.url().path();
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

SiteSummary sampleSite()
{
    SiteSummary s;
    s.site = QStringLiteral("Laguna de Fuente de Piedra");
    s.date = QStringLiteral("2 May");
    s.comment = QStringLiteral("Flamingos");
    s.description = QStringLiteral("A salt lake");
    s.location = QStringLiteral("M\u00e1laga");
    s.country = QStringLiteral("Spain");
    return s;
}

} // namespace

class TestFBProxy : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<HttpFixture> m_graph;
    std::unique_ptr<IssuingNetwork> m_network;
    std::unique_ptr<social::GraphClient> m_client;
    bool m_pageTokenFails = false;
    // Requests carrying one of these tokens get this answer.
    QSet<QString> m_refusedTokens;
    HttpFixture::Response m_refusal{400, Expired};

    void configure(const QByteArray &extra = {})
    {
        const QString path = m_dir.filePath(QStringLiteral("t.conf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("BirderFacebookID=" + Page.toUtf8() + "\n" + extra);
        f.close();
        model::GlobalSettings::load({QStringLiteral("app"), QStringLiteral("--config"), path});
    }

    // Sends and waits until the stand-in has seen `expected` requests and a moment more for any
    // request too many.
    QStringList sent(const std::function<void()> &send, int expected)
    {
        send();
        (void)QTest::qWaitFor([&] { return m_graph->requests().size() >= expected; }, 10000);
        // Requests that should not come would come from answers already in: let them arrive.
        QTest::qWait(expected == 0 ? 200 : 100);
        return describedInIssueOrder(0);
    }

    // The requests the stand-in received from the `from`th on, described, in the order the app
    // issued them; a request that arrived without having been issued is left out, so the
    // lists differ.
    QStringList describedInIssueOrder(qsizetype from) const
    {
        QList<HttpFixture::Request> arrived = m_graph->requests().mid(from);
        QStringList out;
        for (const QString &issued : m_network->issued.mid(from)) {
            for (qsizetype i = 0; i < arrived.size(); ++i) {
                if (QString::fromLatin1(arrived[i].method + ' ' + arrived[i].path) == issued) {
                    out << describe(arrived.takeAt(i));
                    break;
                }
            }
        }
        return out;
    }

private slots:
    void init()
    {
        configure();
        m_pageTokenFails = false;
        m_refusedTokens.clear();
        m_refusal = {400, Expired};
        m_graph = std::make_unique<HttpFixture>();
        m_graph->respond([this](const HttpFixture::Request &r) {
            HttpFixture::Response response;
            if (m_refusedTokens.contains(tokenOf(r))) {
                response = m_refusal;
            } else if (r.method == "GET" && m_pageTokenFails) {
                response.status = 400;
                response.body = R"({"error":{"message":"(#100) Pages Read Engagement is needed","type":"OAuthException","code":100}})";
            } else if (r.method == "GET") {
                // Each user token gets a page token of its own.
                response.body = R"({"access_token":"PAGE-)" + tokenOf(r).toUtf8() + R"(","id":")" + Page.toUtf8() + "\"}";
            } else {
                response.body = R"({"id":"104732895521_7781"})";
            }
            return response;
        });
        m_network = std::make_unique<IssuingNetwork>();
        m_client = std::make_unique<social::GraphClient>(QUrl(m_graph->baseUrl() + QStringLiteral("/v23.0/")),
                                                         [] { return UserProxy::Token().value_or(QString()); },
                                                         m_network.get());
        FBProxy::setClient(m_client.get());
        UserProxy::setToken(QStringLiteral("USER-TOKEN"));
        ShareRecovery::instance().reset();
        // The shell's part: the login screen comes on show when it is wanted.
        connect(&ShareRecovery::instance(), &ShareRecovery::loginRequested, this,
                [] { ShareRecovery::instance().loginOpened(); });
    }
    void cleanup()
    {
        disconnect(&ShareRecovery::instance(), nullptr, this, nullptr);
        ShareRecovery::instance().reset();
        FBProxy::setClient(nullptr);
        m_client.reset();
        m_network.reset();
        m_graph.reset();
    }

    void messages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");

        QTest::newRow("information") << "info"
            << "I've just added some more information!  Country: Spain, Location: Do\u00f1ana, Date: 1 May, Info: Spoonbills & storks";
        QTest::newRow("site, user feed") << "userSite"
            << "I've just added a site!  Country: Spain, Location: M\u00e1laga, Site Name: Laguna de Fuente de Piedra, Date: 2 May";
        QTest::newRow("site, page feed: the information lead") << "pageSite"
            << "I've just added some more information!  Country: Spain, Location: M\u00e1laga, Site Name: Laguna de Fuente de Piedra, Date: 2 May";
        QTest::newRow("empty comment ends with Info") << "emptyInfo"
            << "I've just added some more information!  Country: Spain, Location: Do\u00f1ana, Date: 1 May, Info: ";
        QTest::newRow("absent country is empty") << "noCountry"
            << "I've just added some more information!  Country: , Location: Do\u00f1ana, Date: 1 May, Info: Spoonbills & storks";
    }
    void messages()
    {
        QFETCH(QString, kind);
        InformationSummary info = sampleInfo();
        if (kind == QLatin1String("emptyInfo"))
            info.info = QString();
        if (kind == QLatin1String("noCountry"))
            info.country.reset();
        const QString actual = kind == QLatin1String("userSite") ? FBProxy::userSiteMessage(sampleSite())
            : kind == QLatin1String("pageSite")                   ? FBProxy::pageSiteMessage(sampleSite())
                                                                  : FBProxy::informationMessage(info);
        QTEST(actual, "expected");
    }

    void configuredLeadTextsAreKeptAsTheyStand()
    {
        configure("UserFBMessage=\"Seen today:  \"\nFBSiteMessage=New site\nGroupFBMessage=\" \"\n");
        QVERIFY(FBProxy::informationMessage(sampleInfo()).startsWith(QStringLiteral("Seen today:   Country: Spain")));
        QVERIFY(FBProxy::userSiteMessage(sampleSite()).startsWith(QStringLiteral("New site Country: Spain")));
        QVERIFY(FBProxy::pageSiteMessage(sampleSite()).startsWith(QStringLiteral("  Country: Spain")));
    }

    void requests_data()
    {
        QTest::addColumn<bool>("userFeed");
        QTest::addColumn<bool>("pageFeed");
        QTest::addColumn<bool>("site");
        QTest::addColumn<QStringList>("expected");

        const QString info = QStringLiteral(
            "message=I've just added some more information!  Country: Spain, Location: Do\u00f1ana, Date: 1 May, Info: Spoonbills & storks");
        const QString userSite = QStringLiteral(
            "message=I've just added a site!  Country: Spain, Location: M\u00e1laga, Site Name: Laguna de Fuente de Piedra, Date: 2 May");
        const QString pageSite = QStringLiteral(
            "access_token=PAGE-USER-TOKEN&message=I've just added some more information!  Country: Spain, Location: M\u00e1laga, "
            "Site Name: Laguna de Fuente de Piedra, Date: 2 May");
        const QString user = QStringLiteral(" [Bearer USER-TOKEN]");
        const QString meFeed = QStringLiteral("POST /v23.0/me/feed ");
        const QString pageFeed = QStringLiteral("POST /v23.0/%1/feed ").arg(Page);
        const QString pageToken = QStringLiteral("GET /v23.0/%1 fields=access_token").arg(Page) + user;

        QTest::newRow("information, both off") << false << false << false << QStringList();
        QTest::newRow("information, own feed") << true << false << false << QStringList{meFeed + info + user};
        QTest::newRow("information, page feed: the user's token, no page token")
            << false << true << false << QStringList{pageFeed + info + user};
        QTest::newRow("information, both") << true << true << false << QStringList{meFeed + info + user, pageFeed + info + user};
        QTest::newRow("site, both off") << false << false << true << QStringList();
        QTest::newRow("site, own feed") << true << false << true << QStringList{meFeed + userSite + user};
        QTest::newRow("site, page feed: page token, then the page post it authorises")
            << false << true << true << QStringList{pageToken, pageFeed + pageSite + " [no header]"};
        QTest::newRow("site, both")
            << true << true << true << QStringList{meFeed + userSite + user, pageToken, pageFeed + pageSite + " [no header]"};
    }
    void requests()
    {
        QFETCH(bool, userFeed);
        QFETCH(bool, pageFeed);
        QFETCH(bool, site);
        QFETCH(QStringList, expected);
        UserProxy::setAddToStream(userFeed);
        UserProxy::setAddBirderStream(pageFeed);
        FBProxy::setInfo(sampleInfo());
        FBProxy::setSite(sampleSite());
        // In the order issued: the user's feed first, and the page post only once the page
        // token it carries has come back.
        QCOMPARE(sent([&] { site ? FBProxy::SendSiteInfo() : FBProxy::SendInfo(); }, int(expected.size())), expected);
        QCOMPARE(m_graph->requests().size(), expected.size());
        const auto arrivedAt = [&](const QString &method, const QString &path) {
            for (qsizetype i = 0; i < m_graph->requests().size(); ++i)
                if (m_graph->requests().at(i).method == method.toLatin1() && m_graph->requests().at(i).path == path.toLatin1())
                    return i;
            return qsizetype(-1);
        };
        const qsizetype pageToken = arrivedAt(QStringLiteral("GET"), QStringLiteral("/v23.0/") + Page);
        const qsizetype pagePost = arrivedAt(QStringLiteral("POST"), QStringLiteral("/v23.0/%1/feed").arg(Page));
        if (site && pagePost >= 0)
            QVERIFY2(pageToken >= 0 && pageToken < pagePost, "the page post reached the server before the page token request");
    }

    void failedPageTokenRequestMakesNoPagePost()
    {
        m_pageTokenFails = true;
        UserProxy::setAddToStream(false);
        UserProxy::setAddBirderStream(true);
        FBProxy::setSite(sampleSite());
        const QStringList requests = sent([] { FBProxy::SendSiteInfo(); }, 1);
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests.first().startsWith(QStringLiteral("GET ")));
    }

    void pageMessageIsComposedWhenThePageTokenArrives()
    {
        UserProxy::setAddToStream(false);
        UserProxy::setAddBirderStream(true);
        FBProxy::setSite(sampleSite());
        FBProxy::SendSiteInfo();
        // A second site is handed over before the token's answer is in.
        SiteSummary second = sampleSite();
        second.site = QStringLiteral("Sierra de Grazalema");
        FBProxy::setSite(second);
        QVERIFY(QTest::qWaitFor([&] { return m_graph->requests().size() >= 2; }, 10000));
        QVERIFY(describe(m_graph->requests().at(1)).contains(QStringLiteral("Site Name: Sierra de Grazalema, Date: 2 May")));
    }

    // Which refusals mean the session is gone: code 190, whatever its subcode or status. Any
    // other refusal, a malformed body included, is ignored as before and the token kept.
    void sessionRefusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("loginRequested");
        const auto error = [](int code, int subcode) {
            QByteArray b = R"({"error":{"message":"m","type":"OAuthException","code":)" + QByteArray::number(code);
            if (subcode)
                b += R"(,"error_subcode":)" + QByteArray::number(subcode);
            return b + R"(,"fbtrace_id":"AbC1"}})";
        };
        QTest::newRow("190, 463: expired") << 400 << Expired << true;
        QTest::newRow("190, 460: password changed") << 400 << error(190, 460) << true;
        QTest::newRow("190, 467: logged out") << 400 << error(190, 467) << true;
        QTest::newRow("190, 458: app removed") << 400 << error(190, 458) << true;
        QTest::newRow("190 without a subcode") << 400 << error(190, 0) << true;
        QTest::newRow("190 with status 401") << 401 << error(190, 463) << true;
        QTest::newRow("10: permission denied") << 403 << error(10, 0) << false;
        QTest::newRow("200: not allowed to post") << 403 << error(200, 0) << false;
        QTest::newRow("368: blocked for a while") << 400 << error(368, 1390008) << false;
        QTest::newRow("500 without a body") << 500 << QByteArray() << false;
        QTest::newRow("malformed: the error a text") << 400 << QByteArray(R"({"error":"Session has expired"})") << false;
        QTest::newRow("malformed: the code a text") << 400 << QByteArray(R"({"error":{"message":"m","code":"190"}})") << false;
        QTest::newRow("malformed: a cut body") << 400 << QByteArray("{\"error\":{\"code\":190,\"error_sub") << false;
        QTest::newRow("malformed: a list") << 400 << QByteArray(R"([{"error":{"code":190}}])") << false;
        QTest::newRow("malformed: an HTML page") << 400 << QByteArray("<html>Session has expired</html>") << false;
    }
    void sessionRefusals()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, loginRequested);
        m_refusedTokens = {QStringLiteral("USER-TOKEN")};
        m_refusal = {status, body};
        UserProxy::setAddToStream(true);
        UserProxy::setAddBirderStream(false);
        FBProxy::setInfo(sampleInfo());
        QSignalSpy wanted(&ShareRecovery::instance(), &ShareRecovery::loginRequested);
        QSignalSpy answered(m_network.get(), &QNetworkAccessManager::finished);
        FBProxy::SendInfo();
        // The client's handler runs in the same emission as the access manager's notice.
        QVERIFY(answered.wait(10000));
        QCOMPARE(wanted.size(), loginRequested ? 1 : 0);
        QCOMPARE(ShareRecovery::instance().waitingPosts(), loginRequested ? 1 : 0);
        QCOMPARE(UserProxy::Token(), loginRequested ? std::nullopt : std::optional<QString>(QStringLiteral("USER-TOKEN")));
        QCOMPARE(ShareRecovery::instance().notice(), QString());
    }

    // A post refused for its session goes out again once the login has given a new token: the
    // same message to the same place, even when the summaries have been replaced meanwhile;
    // a page post asks for a new page token first.
    void refusedPostGoesOutAgainAfterTheLogin_data()
    {
        QTest::addColumn<bool>("userFeed");
        QTest::addColumn<bool>("pageFeed");
        QTest::addColumn<bool>("site");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QStringList>("expected");

        const QString info = QStringLiteral("message=") + FBProxy::informationMessage(sampleInfo());
        const QString meFeed = QStringLiteral("POST /v23.0/me/feed ");
        const QString pageFeed = QStringLiteral("POST /v23.0/%1/feed ").arg(Page);
        const QString user = QStringLiteral(" [Bearer NEW-TOKEN]");
        const QStringList pagePost{QStringLiteral("GET /v23.0/%1 fields=access_token").arg(Page) + user,
                                   pageFeed + "access_token=PAGE-NEW-TOKEN&message=" + FBProxy::pageSiteMessage(sampleSite())
                                       + " [no header]"};
        QTest::newRow("information, own feed") << true << false << false << "USER-TOKEN" << QStringList{meFeed + info + user};
        QTest::newRow("information, page feed") << false << true << false << "USER-TOKEN" << QStringList{pageFeed + info + user};
        QTest::newRow("site, own feed") << true << false << true << "USER-TOKEN"
                                        << QStringList{meFeed + "message=" + FBProxy::userSiteMessage(sampleSite()) + user};
        QTest::newRow("site, the page token request") << false << true << true << "USER-TOKEN" << pagePost;
        QTest::newRow("site, the page post with its page token") << false << true << true << "PAGE-USER-TOKEN" << pagePost;
    }
    void refusedPostGoesOutAgainAfterTheLogin()
    {
        QFETCH(bool, userFeed);
        QFETCH(bool, pageFeed);
        QFETCH(bool, site);
        QFETCH(QString, refused);
        QFETCH(QStringList, expected);
        m_refusedTokens = {refused};
        UserProxy::setAddToStream(userFeed);
        UserProxy::setAddBirderStream(pageFeed);
        FBProxy::setInfo(sampleInfo());
        FBProxy::setSite(sampleSite());
        QSignalSpy wanted(&ShareRecovery::instance(), &ShareRecovery::loginRequested);
        QSignalSpy answered(m_network.get(), &QNetworkAccessManager::finished);
        site ? FBProxy::SendSiteInfo() : FBProxy::SendInfo();
        QVERIFY(wanted.wait(10000));
        QCOMPARE(UserProxy::Token(), std::nullopt);

        // Other entries are handed over while the login is on show.
        InformationSummary otherInfo = sampleInfo();
        otherInfo.info = QStringLiteral("A later comment");
        FBProxy::setInfo(otherInfo);
        SiteSummary otherSite = sampleSite();
        otherSite.site = QStringLiteral("A later site");
        FBProxy::setSite(otherSite);

        const qsizetype before = m_graph->requests().size();
        UserProxy::setToken(QStringLiteral("NEW-TOKEN"));
        ShareRecovery::instance().loginClosed();
        QVERIFY(QTest::qWaitFor([&] { return m_graph->requests().size() >= before + expected.size(); }, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), int(m_graph->requests().size()), 10000);
        QCOMPARE(describedInIssueOrder(before), expected);
        QCOMPARE(wanted.size(), 1);
        QCOMPARE(ShareRecovery::instance().notice(), QString());
    }

    void severalRefusedPostsWaitForOneLogin()
    {
        m_refusedTokens = {QStringLiteral("USER-TOKEN")};
        UserProxy::setAddToStream(true);
        UserProxy::setAddBirderStream(true);
        FBProxy::setSite(sampleSite());
        QSignalSpy wanted(&ShareRecovery::instance(), &ShareRecovery::loginRequested);
        QSignalSpy answered(m_network.get(), &QNetworkAccessManager::finished);
        FBProxy::SendSiteInfo();
        QTRY_COMPARE_WITH_TIMEOUT(ShareRecovery::instance().waitingPosts(), 2, 10000);
        QCOMPARE(wanted.size(), 1);

        UserProxy::setToken(QStringLiteral("NEW-TOKEN"));
        ShareRecovery::instance().loginClosed();
        QVERIFY(QTest::qWaitFor([&] { return m_graph->requests().size() >= 5; }, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), int(m_graph->requests().size()), 10000);
        QStringList again;
        for (qsizetype i = 2; i < m_graph->requests().size(); ++i)
            again << QString::fromLatin1(m_graph->requests().at(i).method + ' ' + m_graph->requests().at(i).path) + ' ' + tokenOf(m_graph->requests().at(i));
        again.sort();
        QCOMPARE(again, (QStringList{"GET /v23.0/" + Page + " NEW-TOKEN", "POST /v23.0/" + Page + "/feed PAGE-NEW-TOKEN",
                                     "POST /v23.0/me/feed NEW-TOKEN"}));
        QCOMPARE(wanted.size(), 1);
    }

    void cancelledLoginTellsTheBirder()
    {
        m_refusedTokens = {QStringLiteral("USER-TOKEN")};
        UserProxy::setAddToStream(true);
        UserProxy::setAddBirderStream(true);
        FBProxy::setInfo(sampleInfo());
        QSignalSpy answered(m_network.get(), &QNetworkAccessManager::finished);
        FBProxy::SendInfo();
        QTRY_COMPARE_WITH_TIMEOUT(ShareRecovery::instance().waitingPosts(), 2, 10000);

        // The login screen goes without a token.
        ShareRecovery::instance().loginClosed();
        QTRY_COMPARE(ShareRecovery::instance().notice(), ShareRecovery::cancelledNotice());
        QCOMPARE(ShareRecovery::instance().waitingPosts(), 0);
        QCOMPARE(answered.size(), 2);
        QCOMPARE(m_graph->requests().size(), 2);
        ShareRecovery::instance().dismissNotice();
        QCOMPARE(ShareRecovery::instance().notice(), QString());
    }

    void refusedAgainAfterTheLoginIsNotSentAThirdTime()
    {
        m_refusedTokens = {QStringLiteral("USER-TOKEN"), QStringLiteral("NEW-TOKEN")};
        UserProxy::setAddToStream(true);
        UserProxy::setAddBirderStream(false);
        FBProxy::setInfo(sampleInfo());
        QSignalSpy wanted(&ShareRecovery::instance(), &ShareRecovery::loginRequested);
        FBProxy::SendInfo();
        QVERIFY(wanted.wait(10000));
        UserProxy::setToken(QStringLiteral("NEW-TOKEN"));
        ShareRecovery::instance().loginClosed();
        QTRY_COMPARE_WITH_TIMEOUT(ShareRecovery::instance().notice(), ShareRecovery::refusedAgainNotice(), 10000);
        QCOMPARE(m_graph->requests().size(), 2);
        QCOMPARE(wanted.size(), 1);
        QCOMPARE(UserProxy::Token(), std::nullopt);
    }

    void withoutATokenNothingIsSent()
    {
        UserProxy::setToken(QString());
        UserProxy::setAddToStream(true);
        UserProxy::setAddBirderStream(true);
        FBProxy::setInfo(sampleInfo());
        FBProxy::setSite(sampleSite());
        QCOMPARE(sent([] { FBProxy::SendInfo(); FBProxy::SendSiteInfo(); }, 0), QStringList());
    }
};

int main(int argc, char **argv)
{
    // The offline store the preferences are read from lives in a home of the test's own.
    TestHome home;
    QCoreApplication app(argc, argv);
    TestFBProxy test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fbproxy.moc"
