#include "services/tarvelo/CallResponder.h"

namespace services::tarvelo {

CallResponder::CallResponder(QObject *parent) : QObject(parent) {}

void CallResponder::setToken(const AsyncTokenPtr &token)
{
    m_token = token;
    if (!token)
        return;
    token->addResponder(this);
    // Bound after the answer came in: the holder still gets it.
    if (token->isComplete())
        setLastResult(token->result());
}

void CallResponder::setLastResult(const QVariant &result)
{
    m_lastResult = result;
    emit lastResultChanged();
}

} // namespace services::tarvelo
