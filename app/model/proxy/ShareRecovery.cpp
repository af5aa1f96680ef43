#include "model/proxy/ShareRecovery.h"

#include "model/GlobalSettings.h"
#include "model/proxy/UserProxy.h"

#include "social/SessionRecord.h"

#include <QTimer>

#include <utility>

namespace model::proxy {

using proxy::UserProxy;

namespace {
QString heldToken() { return UserProxy::Token().value_or(QString()); }
} // namespace

ShareRecovery &ShareRecovery::instance()
{
    static ShareRecovery recovery;
    return recovery;
}

QString ShareRecovery::cancelledNotice() { return tr("Not shared on Facebook: the login was cancelled."); }

QString ShareRecovery::refusedAgainNotice() { return tr("Not shared on Facebook: the new login was refused as well."); }

void ShareRecovery::refused(const QString &sentWith, bool resentAfterLogin, Resend resend)
{
    const QString held = heldToken();
    if (resentAfterLogin) {
        // A fresh login did not help: asking again would only loop.
        if (!held.isEmpty() && held == sentWith)
            dropToken(held);
        return tell(refusedAgainNotice());
    }
    // A login since the post went out already gave a new token.
    if (!held.isEmpty() && held != sentWith)
        return resend();
    if (!held.isEmpty())
        dropToken(held);
    else if (sentWith == m_dropped && m_gaveUp && !loginShown())
        return tell(cancelledNotice()); // the login for this token was cancelled already

    m_waiting.append(std::move(resend));
    if (loginShown())
        return; // the login on show serves this post too
    emit loginRequested();
    if (!loginShown()) {
        m_waiting.clear();
        m_gaveUp = true;
        tell(cancelledNotice());
    }
}

void ShareRecovery::loginOpened() { ++m_shownLogins; }

void ShareRecovery::loginClosed()
{
    if (m_shownLogins == 0)
        return;
    if (--m_shownLogins > 0 || m_settling || m_waiting.isEmpty())
        return;
    // Decided from the event loop: the screen reports from its teardown, and another login
    // may come on show in the same moment.
    m_settling = true;
    QTimer::singleShot(0, this, &ShareRecovery::settle);
}

void ShareRecovery::settle()
{
    m_settling = false;
    if (loginShown() || m_waiting.isEmpty())
        return;
    const QList<Resend> waiting = std::exchange(m_waiting, {});
    if (heldToken().isEmpty()) {
        m_gaveUp = true;
        return tell(cancelledNotice());
    }
    m_gaveUp = false;
    for (const Resend &resend : waiting)
        resend();
}

void ShareRecovery::dropToken(const QString &token)
{
    m_dropped = token;
    m_gaveUp = false;
    UserProxy::setToken(std::nullopt);
    // The login screen takes a session the client holds without asking: that one is refused too.
    const auto session = social::HeldSession::forApp(GlobalSettings::FacebookAppID());
    if (session && session->accessToken == token)
        social::HeldSession::clear();
}

void ShareRecovery::tell(const QString &notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    emit noticeChanged();
}

void ShareRecovery::dismissNotice() { tell(QString()); }

void ShareRecovery::reset()
{
    m_waiting.clear();
    m_shownLogins = 0;
    m_dropped.clear();
    m_gaveUp = false;
    dismissNotice();
}

} // namespace model::proxy
