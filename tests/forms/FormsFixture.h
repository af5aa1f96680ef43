#pragma once

#include "core/HttpFixture.h"
#include "core/TestHome.h"
#include "server/ServerProcess.h"

#include "model/FormDraft.h"
#include "model/GlobalSettings.h"
#include "model/proxy/CountriesProxy.h"
#include "model/proxy/HeldCountries.h"
#include "model/proxy/UserProxy.h"
#include "services/tarvelo/CallResponder.h"
#include "services/tarvelo/Tarvelo.h"
#include "valueObjects/Comments.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

#include "amf/Amf.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <optional>

// What the form tests share: the app configured for a reference server and its social network
// sandbox, the tree fetched and stored as at start-up, look-ups of a new site or comment in
// the stored tree, and the posts the sandbox received.
namespace formsfixture {

using namespace valueObjects;

// The app's page on the sandbox.
inline const QString Page = QStringLiteral("104732895521");
inline const QString AppId = QStringLiteral("184298374651123");

// Points the gateway and the data service at the given addresses, with user 1 and the session,
// and the social network at the sandbox below `social`.
inline void configure(const QString &home, const QUrl &gateway, const QUrl &dataService, const QString &sessionId,
                      const QUrl &social)
{
    const QString path = QDir(home).filePath(QStringLiteral("forms.conf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QString base = social.toString();
    f.write(QStringLiteral("ApiServer=%1\nDataServiceBaseUrl=%2\nUserID=1\nSessionID=%3\n"
                           "FacebookAppID=%4\nBirderFacebookID=%5\nGraphApiBaseUrl=%6/social/graph/v23.0/\n"
                           "OAuthDialogUrl=%6/social/dialog/oauth\nOAuthRedirectUrl=%6/social/connect/login_success.html\n")
                .arg(gateway.toString(), dataService.toString(), sessionId, AppId, Page, base)
                .toUtf8());
    f.close();
    (void)model::GlobalSettings::load({"test", "--config", path});
    services::tarvelo::Tarvelo::setDataServiceBaseUrl(QString());
}

inline void configure(const QString &home, ServerProcess &server, const QString &sessionId)
{
    configure(home, server.url(QStringLiteral("/gateway.php")), server.url(QString()), sessionId, server.url(QString()));
}

// Starts the server with its sample data and the social network sandbox.
inline bool startWithSandbox(ServerProcess &server) { return server.start(true, {QStringLiteral("--social-sandbox")}); }

// One exchange with the sandbox, redirects not followed: the status, the body and the
// Location header.
struct SandboxAnswer {
    int status = 0;
    QByteArray body;
    QByteArray location;
};
inline SandboxAnswer exchange(ServerProcess &server, const QByteArray &method, const QString &path,
                              const QByteArray &form = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest request(server.url(path));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (method == "POST")
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = nam.sendCustomRequest(request, method, form);
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        done.wait(20000);
    SandboxAnswer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                    reply->rawHeader("Location")};
    delete reply;
    return a;
}

// A user token the sandbox issued, as its login dialog's Allow hands it to the app.
inline QString sandboxToken(ServerProcess &server)
{
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("client_id"), AppId);
    form.addQueryItem(QStringLiteral("redirect_uri"),
                      QString::fromLatin1(QUrl::toPercentEncoding(server.url(QStringLiteral("/social/connect/login_success.html")).toString())));
    form.addQueryItem(QStringLiteral("state"), QStringLiteral("s"));
    form.addQueryItem(QStringLiteral("choice"), QStringLiteral("allow"));
    const SandboxAnswer a = exchange(server, "POST", QStringLiteral("/social/dialog/oauth/decide"),
                                     form.query(QUrl::FullyEncoded).toLatin1());
    return QUrlQuery(QUrl(QString::fromLatin1(a.location)).fragment()).queryItemValue(QStringLiteral("access_token"));
}

// Every post the sandbox received, as "feed|token kind|message", in the order they came.
inline QStringList posts(ServerProcess &server)
{
    QStringList seen;
    const QJsonArray all = QJsonDocument::fromJson(exchange(server, "GET", QStringLiteral("/social/posts")).body).array();
    for (const QJsonValue &v : all) {
        const QJsonObject p = v.toObject();
        seen << p.value(QStringLiteral("feed")).toString() + QLatin1Char('|') + p.value(QStringLiteral("token")).toString()
                    + QLatin1Char('|') + p.value(QStringLiteral("message")).toString();
    }
    return seen;
}

// The posts the sandbox received after the first `before`, sorted, once `count` of them have
// arrived (or 10 s have passed) and a moment more has brought no other.
inline QStringList sortedPostsSince(ServerProcess &server, qsizetype before, qsizetype count)
{
    // A shortfall shows in the caller's comparison of the posts.
    (void)QTest::qWaitFor([&] { return posts(server).size() - before >= count; }, 10000);
    QTest::qWait(200); // nothing more follows
    QStringList sent = posts(server).mid(before);
    sent.sort();
    return sent;
}

// The posts' texts as the birder reads them on the feeds, written out from what was typed and
// where, with the lead texts of the default configuration.
inline QString ownFeedSiteMessage(const QString &country, const QString &location, const QString &site, const QString &date)
{
    return QStringLiteral("I've just added a site!  Country: %1, Location: %2, Site Name: %3, Date: %4").arg(country, location, site, date);
}
inline QString pageSiteMessage(const QString &country, const QString &location, const QString &site, const QString &date)
{
    return QStringLiteral("I've just added some more information!  Country: %1, Location: %2, Site Name: %3, Date: %4")
        .arg(country, location, site, date);
}
inline QString informationMessage(const QString &country, const QString &site, const QString &date, const QString &info)
{
    return QStringLiteral("I've just added some more information!  Country: %1, Location: %2, Date: %3, Info: %4")
        .arg(country, site, date, info);
}
// The names of the stored tree's first country and of that country's first site, where the
// forms the tests open add to.
inline QString firstCountryName() { return model::proxy::CountriesProxy::Countries()->at(0)->country().toString(); }
inline QString firstSiteName() { return model::proxy::CountriesProxy::Countries()->at(0)->sites()->at(0)->site().toString(); }

// Fetches the tree the way the shell does at start-up and stores it.
inline CountryTree synchronise()
{
    services::tarvelo::Tarvelo service;
    service.setHeldTree(std::make_shared<model::proxy::HeldCountries>());
    services::tarvelo::CallResponder result;
    QSignalSpy results(&service, &services::tarvelo::Tarvelo::result);
    result.setToken(service.getCountries(model::GlobalSettings::UserID(), model::GlobalSettings::SessionID()));
    if (!results.wait(10000))
        return {};
    model::proxy::CountriesProxy::setCountries(result.lastResult().value<CountryTree>());
    return model::proxy::CountriesProxy::Countries();
}

// How many sites of the stored tree's country at this position carry the name.
inline int sitesNamed(int countryPosition, const QString &name)
{
    const CountryTree tree = model::proxy::CountriesProxy::Countries();
    if (countryPosition < 0 || std::size_t(countryPosition) >= tree->size() || !tree->at(countryPosition)->sites())
        return 0;
    int n = 0;
    for (const SitesPtr &site : *tree->at(countryPosition)->sites())
        n += site->site().toString() == name ? 1 : 0;
    return n;
}

// How many comments of the stored tree's site with this index carry the text.
inline int commentsSaying(const Text &siteIndex, const QString &text)
{
    int n = 0;
    for (const CountriesPtr &country : *model::proxy::CountriesProxy::Countries()) {
        if (!country->sites())
            continue;
        for (const SitesPtr &site : *country->sites()) {
            if (!(site->index() == siteIndex) || !site->comments())
                continue;
            for (const CommentsPtr &c : *site->comments())
                n += c->comment().toString() == text ? 1 : 0;
        }
    }
    return n;
}

// A gateway that answers every call with the body the test gives, as a result or a fault.
inline HttpFixture::Response gatewayAnswer(const HttpFixture::Request &request, const amf::Value &body, bool fault)
{
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(request.body.constData());
    const auto packet = amf::decodePacket({bytes, std::size_t(request.body.size())});
    const std::string responseUri = packet && !packet.value().messages.empty()
                                        ? packet.value().messages.front().responseUri
                                        : std::string("/1");
    const std::vector<std::uint8_t> out =
        amf::encodePacket(fault ? amf::makeFault(responseUri, body) : amf::makeResult(responseUri, body));
    HttpFixture::Response response;
    response.contentType = "application/x-amf";
    response.body = QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
    return response;
}

// The sharing switches and the token as a run of the app holds them.
inline void setSharing(bool userFeed, bool pageFeed, std::optional<QString> token)
{
    model::proxy::UserProxy::setAddToStream(userFeed);
    model::proxy::UserProxy::setAddBirderStream(pageFeed);
    model::proxy::UserProxy::setToken(std::move(token));
    model::proxy::UserProxy::setLoggingIn(false);
}

// Forgets what earlier tests typed into the forms and did not send: the Add site draft and
// the Add information draft of every site in the stored tree.
inline void forgetDrafts()
{
    model::FormDraft site(model::FormDraft::siteFormEntry());
    site.forget();
    for (const CountriesPtr &country : *model::proxy::CountriesProxy::Countries()) {
        if (!country->sites())
            continue;
        for (const SitesPtr &s : *country->sites())
            model::FormDraft(model::FormDraft::informationFormEntry(s->index().toString())).forget();
    }
    QVERIFY(site.write());
}

} // namespace formsfixture
