#pragma once

#include <QString>

#include <optional>

namespace model::proxy {

// What the screens share about the user: the Facebook access token and whether a form screen
// is waiting for the Facebook login, for one run; and the three sharing preferences, which
// live in the offline store (entry Settings of the store named by the application
// identifier) so that a birder's choice holds across restarts. Nothing stored, or nothing
// readable, gives the first-run value: every preference on.
class UserProxy
{
public:
    UserProxy() = delete;

    // No token until the Facebook login gives one; an empty token is stored like any other.
    // A secret: never print or log it.
    [[nodiscard]] static const std::optional<QString> &Token();
    static void setToken(std::optional<QString> token);

    // Each read goes to the store, so after a restart (the store read anew) it gives what the
    // device kept. An assignment replaces the value in the store at once; the device gets it
    // at the next flush of the store (WriteChoices, or any other writer's).
    [[nodiscard]] static bool RetainInfo();
    static void setRetainInfo(bool value);
    [[nodiscard]] static bool AddToStream();
    static void setAddToStream(bool value);
    [[nodiscard]] static bool AddBirderStream();
    static void setAddBirderStream(bool value);
    // Writes the preferences to the device now; false when the store could not be written
    // (they still hold for this run).
    static bool WriteChoices();

    [[nodiscard]] static bool LoggingIn();
    static void setLoggingIn(bool value);

    // The name of the preferences' entry in the store.
    static constexpr const char *SettingsEntry = "Settings";

private:
    static std::optional<QString> s_token;
    static bool s_loggingIn;
};

} // namespace model::proxy
