#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace model::proxy {

// Posts the social network refused because their token no longer opens the session (expired,
// revoked, the user logged out): the token is dropped, one login is asked for however many
// posts wait, and once it gives a new token each waiting post goes out again, the same message
// to the same place. A login that ends without a token drops them, and the notice tells the
// birder they were not shared. One for the run (instance()); user-interface thread only.
class ShareRecovery : public QObject
{
    Q_OBJECT

public:
    using Resend = std::function<void()>;

    [[nodiscard]] static ShareRecovery &instance();

    // A post sent with the user's token `sentWith` (for a page post: the one its page token was
    // asked with) was refused for an invalid session. `resend` sends it again with the token
    // held when it runs. `resentAfterLogin`: the post already went out again after a login
    // and is not sent a third time.
    void refused(const QString &sentWith, bool resentAfterLogin, Resend resend);

    // The login screen reports that it is shown, and that it is gone; whether it left a token
    // in UserProxy.Token then is its outcome. Several may be shown at once (a form's and
    // ours): the outcome counts when the last one goes.
    void loginOpened();
    void loginClosed();

    // What the birder is told about posts that were not shared; empty: nothing.
    [[nodiscard]] const QString &notice() const { return m_notice; }
    void dismissNotice();

    [[nodiscard]] int waitingPosts() const { return int(m_waiting.size()); }
    [[nodiscard]] bool loginShown() const { return m_shownLogins > 0; }

    [[nodiscard]] static QString cancelledNotice();
    [[nodiscard]] static QString refusedAgainNotice();

    // Forgets every waiting post, the notice and the logins seen (tests).
    void reset();

signals:
    // The shell shows the login screen, at once, from the handler: a login asked for and not
    // shown counts as cancelled.
    void loginRequested();
    void noticeChanged();

private:
    ShareRecovery() = default;
    void dropToken(const QString &token);
    void settle();
    void tell(const QString &notice);

    QList<Resend> m_waiting;
    int m_shownLogins = 0;
    bool m_settling = false;
    // The token last dropped, and whether the login that followed ended without a new one:
    // a late refusal of a post sent with it is then not shared either.
    QString m_dropped;
    bool m_gaveUp = false;
    QString m_notice;
};

} // namespace model::proxy
