#pragma once

#include <QString>

#include <optional>

namespace model::proxy {

// What the screens share about the user during a run: the Facebook access token, the three
// sharing preferences and whether a form screen is waiting for the Facebook login. Nothing
// here is written to the device; every start begins with the initial values.
class UserProxy
{
public:
    UserProxy() = delete;

    // No token until the Facebook login gives one; an empty token is stored like any other.
    // A secret: never print or log it.
    [[nodiscard]] static const std::optional<QString> &Token();
    static void setToken(std::optional<QString> token);
    [[nodiscard]] static bool RetainInfo();
    static void setRetainInfo(bool value);
    [[nodiscard]] static bool AddToStream();
    static void setAddToStream(bool value);
    [[nodiscard]] static bool AddBirderStream();
    static void setAddBirderStream(bool value);
    [[nodiscard]] static bool LoggingIn();
    static void setLoggingIn(bool value);

private:
    static std::optional<QString> s_token;
    static bool s_retainInfo;
    static bool s_addToStream;
    static bool s_addBirderStream;
    static bool s_loggingIn;
};

} // namespace model::proxy
