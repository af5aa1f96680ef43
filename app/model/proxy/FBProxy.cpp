/*
 * Composes share messages from two statically held summaries and posts them through a Graph client
 * to the user's own feed, the page's feed or both. Posts to the user's feed, and information posts
 * to the page, take a single call. A site post to the page takes two: one fetches the page's
 * access token, the next posts with it. Each answer handler looks for an invalid session and, on
 * finding one, hands ShareRecovery the token in use and a closure that repeats the post. The
 * summaries must be set before a send, since sending takes no content of its own.
 */
#include "model/proxy/FBProxy.h"

#include "model/GlobalSettings.h"
#include "model/proxy/ShareRecovery.h"
#include "model/proxy/UserProxy.h"
#include "social/GraphClient.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

namespace model::proxy {

namespace {

QPointer<social::GraphClient> &givenClient()
{
    // QPointer turns null when the client is destroyed elsewhere, so client() then falls back to
    // the default one instead of using a dangling pointer.
    static QPointer<social::GraphClient> client;
    return client;
}

QPointer<social::GraphClient> &defaultClient()
{
    static QPointer<social::GraphClient> client;
    return client;
}

QString text(const std::optional<QString> &field) { return field.value_or(QString()); }

QString heldToken() { return UserProxy::Token().value_or(QString()); }

const QString MessageKey = QStringLiteral("message");
const QString AccessTokenKey = QStringLiteral("access_token");

} // namespace

InformationSummary FBProxy::s_info;
SiteSummary FBProxy::s_site;

const InformationSummary &FBProxy::Info() { return s_info; }

void FBProxy::setInfo(InformationSummary summary) { s_info = std::move(summary); }

const SiteSummary &FBProxy::Site() { return s_site; }

void FBProxy::setSite(SiteSummary summary) { s_site = std::move(summary); }

// A missing field keeps its label with nothing after it: with only the country "Peru" set, the
// text after the lead is " Country: Peru, Location: , Date: , Info: ".
QString FBProxy::informationMessage(const InformationSummary &info)
{
    return GlobalSettings::UserFBMessage() + QStringLiteral(" Country: ") + text(info.country)
        + QStringLiteral(", Location: ") + text(info.location) + QStringLiteral(", Date: ") + text(info.date)
        + QStringLiteral(", Info: ") + text(info.info);
}

namespace {
QString siteMessage(const QString &lead, const SiteSummary &site)
{
    return lead + QStringLiteral(" Country: ") + text(site.country) + QStringLiteral(", Location: ")
        + text(site.location) + QStringLiteral(", Site Name: ") + text(site.site) + QStringLiteral(", Date: ")
        + text(site.date);
}
} // namespace

QString FBProxy::userSiteMessage(const SiteSummary &site) { return siteMessage(GlobalSettings::FBSiteMessage(), site); }

QString FBProxy::pageSiteMessage(const SiteSummary &site) { return siteMessage(GlobalSettings::GroupFBMessage(), site); }

// A client given through setClient() wins while it lives. Otherwise one default client is made on
// first use and kept until the configured base URL differs from its own; it is then deleted and
// replaced, so a pointer obtained here should not be held across calls.
social::GraphClient *FBProxy::client()
{
    if (givenClient())
        return givenClient();
    QPointer<social::GraphClient> &made = defaultClient();
    if (!made || made->baseUrl() != QUrl(GlobalSettings::GraphApiBaseUrl())) {
        delete made;
        // The token goes in as a function, not a value, so the client is not tied to the token
        // held when it was made.
        made = new social::GraphClient(
            QUrl(GlobalSettings::GraphApiBaseUrl()), [] { return UserProxy::Token().value_or(QString()); }, nullptr,
            QCoreApplication::instance());
    }
    return made;
}

void FBProxy::setClient(social::GraphClient *client) { givenClient() = client; }

QString FBProxy::pageFeedPath() { return QLatin1Char('/') + GlobalSettings::BirderFacebookID() + QStringLiteral("/feed"); }

void FBProxy::SendInfo() { SendInfo(UserProxy::AddToStream(), UserProxy::AddBirderStream()); }

void FBProxy::SendSiteInfo() { SendSiteInfo(UserProxy::AddToStream(), UserProxy::AddBirderStream()); }

void FBProxy::SendInfo(bool ownFeed, bool page)
{
    // Composed once, so both posts carry the same text.
    const QString message = informationMessage(s_info);
    if (ownFeed)
        postAsUser(QStringLiteral("/me/feed"), message, Round::First);
    // Authorised by the user's own token: no page token is asked for an information post.
    if (page)
        postAsUser(pageFeedPath(), message, Round::First);
}

void FBProxy::SendSiteInfo(bool ownFeed, bool page)
{
    if (ownFeed)
        postAsUser(QStringLiteral("/me/feed"), userSiteMessage(s_site), Round::First);
    // No message is passed: the page text is composed only when the page token's answer arrives,
    // so a setSite() before then changes the page post but not the user's post already made above.
    if (page)
        postAsPage(std::nullopt, Round::First);
}

void FBProxy::postAsUser(const QString &path, const QString &message, Round round)
{
    // The token the client sends, read as it reads it: a refusal is known by the token it was for.
    const QString sentWith = heldToken();
    // The closure carries the path and text by value, so a retry repeats this very post even if
    // the summary has been replaced since.
    client()->call(
        path,
        [sentWith, round, path, message](const std::optional<QJsonObject> &, const social::GraphFailure &failure) {
            submitInfoPostHandler(failure, sentWith, round, path, message);
        },
        {{MessageKey, message}}, "POST");
}

void FBProxy::postAsPage(const std::optional<QString> &message, Round round)
{
    // Captured before the call, because the held token may have changed by the time the answer
    // comes.
    const QString sentWith = heldToken();
    client()->call(
        QLatin1Char('/') + GlobalSettings::BirderFacebookID(),
        [sentWith, round, message](const std::optional<QJsonObject> &result, const social::GraphFailure &failure) {
            accessTokenRecievedHandler(result, failure, sentWith, round, message);
        },
        {{QStringLiteral("fields"), AccessTokenKey}}, "GET");
}

void FBProxy::submitInfoPostHandler(const social::GraphFailure &failure, const QString &sentWith, Round round,
                                    const QString &path, const QString &message)
{
    // Success and every other kind of failure end here; only an invalid session leads to a retry.
    if (!failure.sessionInvalid())
        return;
    // The flag is true when the refused post was itself the repeat after a login, which lets the
    // recovery tell a second refusal from a first.
    ShareRecovery::instance().refused(sentWith, round == Round::AfterLogin,
                                      [path, message] { postAsUser(path, message, Round::AfterLogin); });
}

void FBProxy::accessTokenRecievedHandler(const std::optional<QJsonObject> &result, const social::GraphFailure &failure,
                                         const QString &sentWith, Round round, const std::optional<QString> &message)
{
    // The message is composed now, from the site summary as it holds when the answer arrives.
    const QString text = message.value_or(pageSiteMessage(s_site));
    if (failure.sessionInvalid()) {
        // The retry starts again from the page token request but with the text now fixed, so a
        // later setSite() cannot alter it.
        ShareRecovery::instance().refused(sentWith, round == Round::AfterLogin,
                                          [text] { postAsPage(text, Round::AfterLogin); });
        return;
    }
    // An answer without a page token (the user does not manage the page) is a failed request.
    const QString pageToken = result ? result->value(AccessTokenKey).toString() : QString();
    // toString() yields an empty string for an absent or non-string value, so this one test also
    // covers a call that gave no result.
    if (pageToken.isEmpty())
        return;
    // The page token travels as a parameter of this post, while sentWith remains the user's token
    // from the first step.
    client()->call(
        pageFeedPath(),
        [sentWith, round, text](const std::optional<QJsonObject> &, const social::GraphFailure &postFailure) {
            submitSitePostHandler(postFailure, sentWith, round, text);
        },
        {{AccessTokenKey, pageToken}, {MessageKey, text}}, "POST");
}

void FBProxy::submitSitePostHandler(const social::GraphFailure &failure, const QString &sentWith, Round round,
                                    const QString &message)
{
    // A page token refused goes with the user's session it came from: a new one is asked
    // for after the login.
    if (!failure.sessionInvalid())
        return;
    // Goes back to postAsPage() rather than repeating the feed post, since the page token in hand
    // was the one refused.
    ShareRecovery::instance().refused(sentWith, round == Round::AfterLogin,
                                      [message] { postAsPage(message, Round::AfterLogin); });
}

} // namespace model::proxy
