#pragma once

#include <QString>
#include <QStringList>

namespace model {

// The fixed values of the app, read once from the configuration file. Values without a
// default (the session and Facebook identifiers, the gateway address) come only from there.
class GlobalSettings
{
public:
    GlobalSettings() = delete;

    // Reads the configuration (see ConfigurationFile) and returns the keys that have no
    // default and are missing, so the caller can say so once.
    static QStringList load(const QStringList &arguments);
    // Re-reads the values from the configuration file already loaded.
    static QStringList reload();

    [[nodiscard]] static QString ApplicationID();
    [[nodiscard]] static QString ApiServer();
    [[nodiscard]] static QString Server(); // the same setting as ApiServer
    [[nodiscard]] static QString UserID();
    [[nodiscard]] static QString SessionID(); // a secret: never print or log it
    [[nodiscard]] static QString FacebookAppID();
    [[nodiscard]] static QString BirderFacebookID();
    [[nodiscard]] static QString UserFBMessage();
    [[nodiscard]] static QString GroupFBMessage();
    [[nodiscard]] static QString FBSiteMessage();
    // The social network's addresses: its Graph API (calls go below it), its OAuth login
    // dialog, and the address the dialog sends its answer to. The defaults are the real
    // service's, at Graph API version v23.0.
    [[nodiscard]] static QString GraphApiBaseUrl();
    [[nodiscard]] static QString OAuthDialogUrl();
    [[nodiscard]] static QString OAuthRedirectUrl();

    static QString loggerDirectory;
    static QString loggerFileName;

    // One line naming the missing keys, for standard error; empty when none is missing.
    [[nodiscard]] static QString missingKeysLine(const QStringList &missing);
};

} // namespace model
