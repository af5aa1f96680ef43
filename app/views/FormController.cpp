#include "FormController.h"

#include "model/FormSubmission.h"
#include "model/proxy/UserProxy.h"

#include <remoting/RemotingConnection.h>

namespace views {

using model::SubmissionState;
using model::proxy::UserProxy;

FormController::FormController(const model::FormRules &rules, shell::TabletRule tablets, QObject *parent)
    : ScreenController(tablets, parent), m_rules(rules)
{
}

void FormController::screenActivated()
{
    if (UserProxy::LoggingIn()) {
        UserProxy::setLoggingIn(false);
        SendFBData();
        return;
    }
    UserProxy::setLoggingIn(false);
}

void FormController::SendFBData()
{
    m_rules.post();
    emit popRequested();
}

void FormController::showCallFailed()
{
    (void)m_state.status(RemotingConnection::CallFailed);
    emit submissionChanged();
}

bool FormController::submit(amf::Value argument, std::function<void()> storeSummary)
{
    if (!addEnabled())
        return false;
    m_state.begin();
    m_callPending = true;
    emit submissionChanged();

    auto *submission = new model::FormSubmission(m_rules, std::move(argument), std::move(storeSummary), this);
    // Every call's outcome reaches the flags, in the order the answers arrive.
    connect(submission, &model::FormSubmission::answered, this, [this](const amf::Value &answer) {
        m_callPending = false;
        if (m_state.answer(answer) == SubmissionState::Reaction::Accepted)
            m_accepted = true;
        emit submissionChanged();
    });
    connect(submission, &model::FormSubmission::faultAnswered, this, [this] {
        m_callPending = false;
        m_state.failureAnswer({});
        emit submissionChanged();
    });
    connect(submission, &model::FormSubmission::statusReported, this, [this](const QString &code) {
        if (m_state.status(code) == SubmissionState::Reaction::Failed) {
            m_callPending = false;
            emit submissionChanged();
        }
    });
    connect(submission, &model::FormSubmission::ioErrorReported, this, [this] { m_state.ioError(); });
    connect(submission, &model::FormSubmission::refreshed, this, [this] {
        m_state.finish();
        emit submissionChanged();
    });
    connect(submission, &model::FormSubmission::closeWanted, this, &FormController::popRequested);
    connect(submission, &model::FormSubmission::loginWanted, this, &FormController::loginRequested);
    submission->start();
    return true;
}

} // namespace views
