#include "model/SubmissionState.h"

#include "model/RemotingAnswer.h"

#include "remoting/RemotingConnection.h"

namespace model {

void SubmissionState::begin()
{
    // A press after a failed call keeps the error message and the faded content: they stay
    // until the screen is created anew.
    m_busy = true;
}

SubmissionState::Reaction SubmissionState::answer(const amf::Value &answer)
{
    if (answer.isNull() || answer.isUndefined()) {
        m_busy = false;
        return Reaction::Cleared;
    }
    return RemotingAnswer::isAccepted(answer) ? Reaction::Accepted : Reaction::Nothing;
}

SubmissionState::Reaction SubmissionState::failureAnswer(const amf::Value &) { return Reaction::Nothing; }

SubmissionState::Reaction SubmissionState::status(const QString &code)
{
    if (code != RemotingConnection::CallFailed)
        return Reaction::Nothing;
    m_busy = false;
    m_errorShown = true;
    return Reaction::Failed;
}

SubmissionState::Reaction SubmissionState::ioError() { return Reaction::Nothing; }

} // namespace model
