#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace social {

// Request parameters of a Graph API call, in the order they are sent.
using GraphParameters = QList<std::pair<QString, QString>>;

// Why a Graph API call failed: a text for a developer, and the codes of the service's error
// object ({"error": {"code", "error_subcode", ...}}) when the answer carried one.
struct GraphFailure {
    QString text;
    int code = 0;    // 0: the answer carried no error code (or one that is not a whole number)
    int subcode = 0; // 0: none

    // The service's code for a token that no longer opens the session (expired, revoked, the
    // user logged out, ...): whatever the subcode, only a new login helps.
    static constexpr int InvalidSessionCode = 190;
    [[nodiscard]] bool sessionInvalid() const { return code == InvalidSessionCode; }

    // The failure an answer's error object describes; `fallback` is the text when it has none.
    [[nodiscard]] static GraphFailure fromAnswer(const QJsonObject &answer, const QString &fallback);
};

// Calls the social network's Graph API: a path below the configured base address, its
// parameters and a method. Each call is made with the user's access token, unless its
// parameters carry an `access_token` of their own, which then authorises that call.
//
// Tokens are secrets: the user's token travels in an `Authorization: Bearer` header, a
// parameter token in the POST body (or, for a GET, in that header); never in a URL, never in
// a log. A token is sent only over https, or over http to this machine (a local sandbox:
// carriesSecretsSafely), and a redirect is followed only within the same origin.
// Every call has the time limit of a call and the progress floor (RequestTimeouts).
class GraphClient : public QObject
{
    Q_OBJECT

public:
    // The decoded answer when the call succeeded, else nothing; and the failure (the service's
    // error message and codes, or what went wrong on the way; an empty text on success).
    using Callback = std::function<void(const std::optional<QJsonObject> &result, const GraphFailure &failure)>;
    using TokenSource = std::function<QString()>;

    // Answers larger than this count as failed calls.
    static constexpr qint64 MaxAnswerBytes = 1024 * 1024;

    // Uses the given network access manager, or the one shared by the thread.
    explicit GraphClient(QUrl baseUrl, TokenSource userToken, QNetworkAccessManager *network = nullptr,
                         QObject *parent = nullptr);

    [[nodiscard]] const QUrl &baseUrl() const { return m_baseUrl; }

    // method: "GET" or "POST". The callback runs later from the event loop, exactly once,
    // never from within call().
    void call(const QString &path, Callback callback, const GraphParameters &parameters,
              const QByteArray &method);

    // The address a call goes to: the base address with the path below it (a leading "/" of
    // the path is dropped so the base's own path, e.g. its API version, is kept).
    [[nodiscard]] QUrl addressOf(const QString &path) const;

private:
    void finish(QNetworkReply *reply, const Callback &callback);
    void failLater(const Callback &callback, const QString &failure);

    QUrl m_baseUrl;
    TokenSource m_userToken;
    QNetworkAccessManager *m_network;
};

} // namespace social
