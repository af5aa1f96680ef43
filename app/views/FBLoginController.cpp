/*
 * Runs the login as a small state machine kept in m_stage. activate either finishes at once with a
 * held session or calls startLogin, which creates a flow and asks for a web view. The addresses
 * that view reports reach addressSeen, which ends the attempt in finishWith or showMessage, or
 * starts one more. finishWith, showMessage and cancel all drop the flow and the web view before
 * they change the stage.
 */
#include "views/FBLoginController.h"

#include "model/GlobalSettings.h"
#include "model/proxy/ShareRecovery.h"
#include "model/proxy/UserProxy.h"

#include "remoting/RequestTimeouts.h"

using model::GlobalSettings;
using model::proxy::UserProxy;

namespace views {

FBLoginController::FBLoginController(QObject *parent) : QObject(parent) { model::proxy::ShareRecovery::instance().loginOpened(); }

FBLoginController::~FBLoginController() { model::proxy::ShareRecovery::instance().loginClosed(); }

QStringList FBLoginController::permissions()
{
    return {QStringLiteral("manage_pages"), QStringLiteral("publish_stream"), QStringLiteral("user_website"),
            QStringLiteral("user_status"), QStringLiteral("user_about_me")};
}

QString FBLoginController::notLoggedInMessage() { return tr("You are not logged in to Facebook."); }
QString FBLoginController::unreachableMessage() { return tr("Facebook's login page could not be loaded."); }
QString FBLoginController::noWebViewMessage() { return tr("Facebook's login cannot be shown on this device."); }
QString FBLoginController::unconfirmedMessage() { return tr("Facebook's answer could not be confirmed."); }

void FBLoginController::activate()
{
    // "done" is final: a later activation does not start a login again.
    if (m_stage == QLatin1String("done"))
        return;
    setStage(QStringLiteral("initialising"));
    if (const auto held = social::HeldSession::forApp(GlobalSettings::FacebookAppID()))
        return finishWith(*held);
    m_cancelledBefore = false;
    startLogin();
}

int FBLoginController::pageTimeLimit() const
{
    return int(RequestTimeouts::limit(RequestTimeouts::Kind::Call).count());
}

void FBLoginController::setWebViewPossible(bool possible)
{
    if (m_webViewPossible == possible)
        return;
    m_webViewPossible = possible;
    emit webViewPossibleChanged();
}

void FBLoginController::startLogin()
{
    if (!m_webViewPossible)
        return showMessage(noWebViewMessage());
    delete m_flow;
    m_flow = new social::LoginFlow(QUrl(GlobalSettings::OAuthDialogUrl()), QUrl(GlobalSettings::OAuthRedirectUrl()),
                                   GlobalSettings::FacebookAppID(), permissions(), this);
    m_flow->grant();
    // A dialog or redirect address that would carry the token in clear gives no dialog at all.
    if (m_flow->dialogAddress().isEmpty())
        return showMessage(unreachableMessage());
    // Counted before the web view flag changes, because attempts is announced by
    // webViewWantedChanged and has no signal of its own.
    ++m_attempts;
    setStage(QStringLiteral("loggingIn"));
    // A fresh web view for every attempt.
    setWebViewWanted(false);
    // The setter emits only on a change. On a repeat after a cancel the flag is still true, so
    // without the step to false no signal would come and the old view would stay.
    setWebViewWanted(true);
}

void FBLoginController::addressSeen(const QUrl &address)
{
    // Addresses can still arrive after an attempt has ended; they must not disturb a message or a
    // finished login.
    if (m_stage != QLatin1String("loggingIn") || !m_flow)
        return;
    social::SessionRecord session;
    switch (m_flow->takeAddress(address, &session)) {
    case social::LoginFlow::Outcome::Elsewhere:
        return;
    case social::LoginFlow::Outcome::Granted:
        return finishWith(session);
    case social::LoginFlow::Outcome::Cancelled:
        // The dialog is offered again once; a second cancel in a row means it.
        if (!m_cancelledBefore) {
            // The first cancel sets the flag and starts again; the second finds it set and shows
            // the message. Only activate and tryAgain clear it, so startLogin must not.
            m_cancelledBefore = true;
            return startLogin();
        }
        return showMessage(notLoggedInMessage());
    case social::LoginFlow::Outcome::Failed:
        return showMessage(notLoggedInMessage());
    case social::LoginFlow::Outcome::Refused:
        return showMessage(unconfirmedMessage());
    }
}

void FBLoginController::pageFailed()
{
    // Counts only during an attempt, so a late failure cannot replace the outcome already reached.
    if (m_stage == QLatin1String("loggingIn"))
        showMessage(unreachableMessage());
}

void FBLoginController::webViewFailed()
{
    if (m_stage == QLatin1String("loggingIn"))
        showMessage(noWebViewMessage());
}

void FBLoginController::tryAgain()
{
    if (m_stage != QLatin1String("message"))
        return;
    setMessage(QString());
    m_cancelledBefore = false;
    startLogin();
}

void FBLoginController::cancel()
{
    if (m_stage == QLatin1String("done"))
        return;
    delete m_flow;
    setWebViewWanted(false);
    setStage(QStringLiteral("done"));
    emit leaveRequested();
}

void FBLoginController::finishWith(const social::SessionRecord &session)
{
    // When addressSeen calls this, the session is its own local, so it outlives the flow deleted
    // here. m_flow is a QPointer and turns null by itself.
    delete m_flow;
    setWebViewWanted(false);
    social::HeldSession::hold(GlobalSettings::FacebookAppID(), session);
    // The session and token are stored before leaveRequested, so whoever reacts to the signal
    // directly finds them in place.
    UserProxy::setToken(session.accessToken);
    setStage(QStringLiteral("done"));
    emit leaveRequested();
}

void FBLoginController::showMessage(const QString &text)
{
    delete m_flow;
    setWebViewWanted(false);
    // The text is set before the stage, so a screen that reacts to "message" already reads the
    // right words.
    setMessage(text);
    setStage(QStringLiteral("message"));
}

void FBLoginController::setMessage(const QString &text)
{
    if (m_message == text)
        return;
    m_message = text;
    emit messageChanged();
}

void FBLoginController::setStage(const QString &stage)
{
    if (m_stage == stage)
        return;
    m_stage = stage;
    emit stageChanged();
}

void FBLoginController::setWebViewWanted(bool wanted)
{
    if (m_webViewWanted == wanted)
        return;
    m_webViewWanted = wanted;
    emit webViewWantedChanged();
}

} // namespace views
