#pragma once

#include "social/SessionRecord.h"

#include <QAbstractOAuth2>
#include <QStringList>
#include <QUrl>

namespace social {

// One login through the social network's OAuth dialog in the implicit grant (the answer's
// token comes back in the redirect address, as an embedded web view receives it): builds the
// dialog's address with a new random `state` for each grant, and judges each address the web
// view goes to. An answer counts only on the exact redirect address and with this login's
// `state`; after one answer the login is over and further answers are refused. The dialog
// and redirect addresses must be https, or http to this machine (carriesSecretsSafely), as
// for the Graph API's calls; otherwise no login starts.
class LoginFlow : public QAbstractOAuth2
{
    Q_OBJECT

public:
    enum class Outcome {
        Elsewhere, // not the redirect address: the dialog goes on
        Granted,   // a token with this login's state
        Cancelled, // the user declined (error=access_denied) with this login's state
        Failed,    // the redirect address with this login's state but neither a token nor a refusal
        Refused,   // the redirect address without this login's state: ignored, the login is over
    };

    LoginFlow(QUrl dialogUrl, QUrl redirectUrl, const QString &appId, const QStringList &permissions,
              QObject *parent = nullptr);

    // Starts a new login: a new state; authorizeWithBrowser() gives the dialog's address.
    // With an address that is not safe for secrets nothing starts: no dialog address, and
    // every answer is refused.
    void grant() override;
    // Whether the dialog and redirect addresses may carry the login's secrets.
    [[nodiscard]] bool addressesSafe() const;
    // The dialog's address of the current login (empty before grant(), and when refused).
    [[nodiscard]] const QUrl &dialogAddress() const { return m_dialogAddress; }
    [[nodiscard]] const QUrl &redirectUrl() const { return m_redirectUrl; }

    // What an address the web view goes to means for this login. On Granted the session
    // receives the token.
    Outcome takeAddress(const QUrl &address, SessionRecord *session);

    // Whether an address is the redirect address: scheme, host, port and path alike, no user
    // part; the query and fragment carry the answer.
    [[nodiscard]] static bool isRedirect(const QUrl &address, const QUrl &redirect);

private:
    QUrl m_redirectUrl;
    QUrl m_dialogAddress;
    bool m_waiting = false;
};

} // namespace social
