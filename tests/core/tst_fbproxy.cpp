// Social publishing: the three messages byte for byte, and for each pair of sharing switches
// and kind of summary the exact Graph API requests (method, path, parameters, which token)
// that reach a small Graph API stand-in.
#include "core/HttpFixture.h"
#include "model/GlobalSettings.h"
#include "model/proxy/FBProxy.h"
#include "model/proxy/UserProxy.h"
#include "social/GraphClient.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

using model::proxy::FBProxy;
using model::proxy::InformationSummary;
using model::proxy::SiteSummary;
using model::proxy::UserProxy;

namespace {

const QString kPage = QStringLiteral("104732895521");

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
    std::unique_ptr<social::GraphClient> m_client;
    bool m_pageTokenFails = false;

    void configure(const QByteArray &extra = {})
    {
        const QString path = m_dir.filePath(QStringLiteral("t.conf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("BirderFacebookID=" + kPage.toUtf8() + "\n" + extra);
        f.close();
        model::GlobalSettings::load({QStringLiteral("app"), QStringLiteral("--config"), path});
    }

    // Sends and waits until the stand-in has seen `expected` requests and a moment more for any
    // request too many.
    QStringList sent(const std::function<void()> &send, int expected)
    {
        send();
        QTest::qWaitFor([&] { return m_graph->requests().size() >= expected; }, 10000);
        // Requests that should not come would come from answers already in: let them arrive.
        QTest::qWait(expected == 0 ? 200 : 100);
        QStringList out;
        for (const auto &r : m_graph->requests())
            out << describe(r);
        // Requests issued one after the other may arrive over different connections.
        out.sort();
        return out;
    }

private slots:
    void init()
    {
        configure();
        m_pageTokenFails = false;
        m_graph = std::make_unique<HttpFixture>();
        m_graph->respond([this](const HttpFixture::Request &r) {
            HttpFixture::Response response;
            if (r.method == "GET" && m_pageTokenFails) {
                response.status = 400;
                response.body = R"({"error":{"message":"(#100) Pages Read Engagement is needed","type":"OAuthException","code":100}})";
            } else if (r.method == "GET") {
                response.body = R"({"access_token":"PAGE-TOKEN","id":")" + kPage.toUtf8() + "\"}";
            } else {
                response.body = R"({"id":"104732895521_7781"})";
            }
            return response;
        });
        m_client = std::make_unique<social::GraphClient>(QUrl(m_graph->baseUrl() + QStringLiteral("/v23.0/")),
                                                         [] { return UserProxy::Token().value_or(QString()); });
        FBProxy::setClient(m_client.get());
        UserProxy::setToken(QStringLiteral("USER-TOKEN"));
    }
    void cleanup()
    {
        FBProxy::setClient(nullptr);
        m_client.reset();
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
            "access_token=PAGE-TOKEN&message=I've just added some more information!  Country: Spain, Location: M\u00e1laga, "
            "Site Name: Laguna de Fuente de Piedra, Date: 2 May");
        const QString user = QStringLiteral(" [Bearer USER-TOKEN]");
        const QString meFeed = QStringLiteral("POST /v23.0/me/feed ");
        const QString pageFeed = QStringLiteral("POST /v23.0/%1/feed ").arg(kPage);
        const QString pageToken = QStringLiteral("GET /v23.0/%1 fields=access_token").arg(kPage) + user;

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
            << true << true << true << QStringList{pageToken, meFeed + userSite + user, pageFeed + pageSite + " [no header]"};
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
        expected.sort();
        QCOMPARE(sent([&] { site ? FBProxy::SendSiteInfo() : FBProxy::SendInfo(); }, int(expected.size())), expected);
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
    QCoreApplication app(argc, argv);
    TestFBProxy test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fbproxy.moc"
