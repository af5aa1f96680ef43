#include "social/SessionRecord.h"

namespace social {

QString HeldSession::s_appId;
std::optional<SessionRecord> HeldSession::s_session;

std::optional<SessionRecord> HeldSession::forApp(const QString &appId)
{
    if (!s_session || s_session->accessToken.isEmpty() || appId != s_appId)
        return std::nullopt;
    return s_session;
}

void HeldSession::hold(const QString &appId, SessionRecord session)
{
    s_appId = appId;
    s_session = std::move(session);
}

void HeldSession::clear()
{
    s_appId.clear();
    s_session.reset();
}

} // namespace social
