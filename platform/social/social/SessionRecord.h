#pragma once

#include <QString>

#include <optional>

namespace social {

// A logged-in user as the social network client hands it over. `accessToken` is a secret:
// never print or log it.
struct SessionRecord {
    QString accessToken;
    QString uid;
};

// The session the client holds for this run, by application id. Nothing is kept between runs:
// a lasting session would belong in the platform's keychain, never in a file.
class HeldSession
{
public:
    HeldSession() = delete;

    // The session held for this application id, when one with a token is held.
    [[nodiscard]] static std::optional<SessionRecord> forApp(const QString &appId);
    static void hold(const QString &appId, SessionRecord session);
    static void clear();

private:
    static QString s_appId;
    static std::optional<SessionRecord> s_session;
};

} // namespace social
