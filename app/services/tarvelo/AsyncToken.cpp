#include "services/tarvelo/AsyncToken.h"

#include "services/tarvelo/CallResponder.h"

namespace services::tarvelo {

void AsyncToken::addResponder(CallResponder *responder)
{
    if (responder && !m_responders.contains(responder))
        m_responders.append(responder);
}

void AsyncToken::deliver(const QVariant &result, const QByteArray &entityTag)
{
    m_result = result;
    m_entityTag = entityTag;
    m_complete = true;
    const auto responders = m_responders;
    for (const QPointer<CallResponder> &responder : responders)
        if (responder && responder->token().get() == this)
            responder->setLastResult(result);
}

} // namespace services::tarvelo
