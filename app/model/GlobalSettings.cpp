#include "model/GlobalSettings.h"

#include "services/tarvelo/ConfigurationFile.h"

namespace model {

using services::tarvelo::ConfigurationFile;

namespace {
struct Values {
    QString applicationId = QStringLiteral("Tarvelo2");
    QString apiServer;
    QString userId = QStringLiteral("1");
    QString sessionId;
    QString facebookAppId;
    QString birderFacebookId;
    QString userFbMessage = QStringLiteral("I've just added some more information! ");
    QString groupFbMessage = QStringLiteral("I've just added some more information! ");
    QString fbSiteMessage = QStringLiteral("I've just added a site! ");
    QString graphApiBaseUrl = QStringLiteral("https://graph.facebook.com/v23.0/");
    QString oauthDialogUrl = QStringLiteral("https://www.facebook.com/v23.0/dialog/oauth");
    QString oauthRedirectUrl = QStringLiteral("https://www.facebook.com/connect/login_success.html");
};

Values &values()
{
    static Values v;
    return v;
}

void read(QString &target, const char *key, QStringList *missing)
{
    const QString k = QString::fromLatin1(key);
    if (ConfigurationFile::contains(k))
        target = ConfigurationFile::value(k);
    else if (missing && target.isEmpty())
        *missing << k;
}
} // namespace

QString GlobalSettings::loggerDirectory = QStringLiteral("Tarvelo");
QString GlobalSettings::loggerFileName = QStringLiteral("TarveloLog.txt");

QStringList GlobalSettings::load(const QStringList &arguments)
{
    ConfigurationFile::load(arguments);
    return reload();
}

QStringList GlobalSettings::reload()
{
    values() = Values();
    loggerDirectory = QStringLiteral("Tarvelo");
    loggerFileName = QStringLiteral("TarveloLog.txt");
    Values &v = values();
    QStringList missing;
    read(v.applicationId, "ApplicationID", nullptr);
    read(v.apiServer, "ApiServer", &missing);
    read(v.userId, "UserID", nullptr);
    read(v.sessionId, "SessionID", &missing);
    read(v.facebookAppId, "FacebookAppID", &missing);
    read(v.birderFacebookId, "BirderFacebookID", &missing);
    read(v.userFbMessage, "UserFBMessage", nullptr);
    read(v.groupFbMessage, "GroupFBMessage", nullptr);
    read(v.fbSiteMessage, "FBSiteMessage", nullptr);
    read(v.graphApiBaseUrl, "GraphApiBaseUrl", nullptr);
    read(v.oauthDialogUrl, "OAuthDialogUrl", nullptr);
    read(v.oauthRedirectUrl, "OAuthRedirectUrl", nullptr);
    read(loggerDirectory, "loggerDirectory", nullptr);
    read(loggerFileName, "loggerFileName", nullptr);
    return missing;
}

QString GlobalSettings::missingKeysLine(const QStringList &missing)
{
    if (missing.isEmpty())
        return {};
    return QStringLiteral("tarvelo: configuration %1 sets no value for %2")
        .arg(ConfigurationFile::path().isEmpty() ? QStringLiteral("(none)") : ConfigurationFile::path(),
             missing.join(QStringLiteral(", ")));
}

QString GlobalSettings::ApplicationID() { return values().applicationId; }
QString GlobalSettings::ApiServer() { return values().apiServer; }
QString GlobalSettings::Server() { return values().apiServer; }
QString GlobalSettings::UserID() { return values().userId; }
QString GlobalSettings::SessionID() { return values().sessionId; }
QString GlobalSettings::FacebookAppID() { return values().facebookAppId; }
QString GlobalSettings::BirderFacebookID() { return values().birderFacebookId; }
QString GlobalSettings::UserFBMessage() { return values().userFbMessage; }
QString GlobalSettings::GroupFBMessage() { return values().groupFbMessage; }
QString GlobalSettings::FBSiteMessage() { return values().fbSiteMessage; }
QString GlobalSettings::GraphApiBaseUrl() { return values().graphApiBaseUrl; }
QString GlobalSettings::OAuthDialogUrl() { return values().oauthDialogUrl; }
QString GlobalSettings::OAuthRedirectUrl() { return values().oauthRedirectUrl; }

} // namespace model
