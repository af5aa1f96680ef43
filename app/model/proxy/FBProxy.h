#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace social {
class GraphClient;
struct GraphFailure;
}

namespace model::proxy {

// The information summary: a sighting comment the server has just accepted, as it is posted.
// `country` is absent when the site's country number matches no country of the tree.
struct InformationSummary {
    std::optional<QString> country;
    std::optional<QString> location;
    std::optional<QString> date;
    std::optional<QString> info;
};

// The site summary: a site the server has just accepted. `comment` and `description` travel
// with it but are not posted.
struct SiteSummary {
    std::optional<QString> site;
    std::optional<QString> date;
    std::optional<QString> comment;
    std::optional<QString> description;
    std::optional<QString> location;
    std::optional<QString> country;
};

// Posts an accepted addition on the social network: to the user's own feed and to the app's
// page feed, each only when its sharing preference is on. The form screens fill the summary
// and call the matching send operation once a token is held. The posts go through the social
// network client in the session the login screen opened (the token in UserProxy.Token). A post
// refused because that token no longer opens the session goes to ShareRecovery, which sends it
// again after a new login; any other failure is ignored.
class FBProxy
{
public:
    FBProxy() = delete;

    [[nodiscard]] static const InformationSummary &Info();
    static void setInfo(InformationSummary summary);
    [[nodiscard]] static const SiteSummary &Site();
    static void setSite(SiteSummary summary);

    // Both return at once; the posts complete later and report nothing to the caller.
    static void SendInfo();
    static void SendSiteInfo();
    // The same with the switches given rather than as they are now (an entry sent later is
    // shared as its switches were when it was entered).
    static void SendInfo(bool ownFeed, bool page);
    static void SendSiteInfo(bool ownFeed, bool page);

    // The three messages, composed from a summary: plain concatenations, no escaping, no
    // trimming; an absent field counts as the empty text.
    [[nodiscard]] static QString informationMessage(const InformationSummary &info);
    [[nodiscard]] static QString userSiteMessage(const SiteSummary &site);
    [[nodiscard]] static QString pageSiteMessage(const SiteSummary &site);

    // The client the posts go through: by default one for the configured Graph API address
    // with the user's token from UserProxy. Tests give their own; nullptr restores the default.
    [[nodiscard]] static social::GraphClient *client();
    static void setClient(social::GraphClient *client);

private:
    // How often a post has gone out: a post sent again after a login is not sent a third time.
    enum class Round { First, AfterLogin };

    // A post authorised by the user's token.
    static void postAsUser(const QString &path, const QString &message, Round round);
    // A site's page post: the page token first, then the post it authorises. Without a
    // message the page message is composed when the token arrives, from the site summary
    // held then; a post sent again keeps the message it had.
    static void postAsPage(const std::optional<QString> &message, Round round);

    // Answer handlers of the Graph API calls. `sentWith` is the user's token the call went
    // out with (for the page post, the one its page token was asked with).
    static void submitInfoPostHandler(const social::GraphFailure &failure, const QString &sentWith, Round round,
                                      const QString &path, const QString &message);
    static void accessTokenRecievedHandler(const std::optional<QJsonObject> &result, const social::GraphFailure &failure,
                                           const QString &sentWith, Round round, const std::optional<QString> &message);
    static void submitSitePostHandler(const social::GraphFailure &failure, const QString &sentWith, Round round,
                                      const QString &message);
    [[nodiscard]] static QString pageFeedPath();

    static InformationSummary s_info;
    static SiteSummary s_site;
};

} // namespace model::proxy
