/*
 * Checks which configuration file is chosen and what its lines, or their absence, do to
 * GlobalSettings. load() takes a command line, reads the file it names, fills static values shared
 * by the whole process and returns the names of missing keys. Because the values are static, the
 * defaults are tested first, before another test has loaded its own.
 */
#include "model/GlobalSettings.h"
#include "services/tarvelo/ConfigurationFile.h"

#include <QTemporaryDir>
#include <QTest>

using model::GlobalSettings;

class TestGlobalSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The counter gives each call a new name: t1.conf, then t2.conf. QFile's destructor flushes
    // and closes the file on return, so the caller can load it at once, and m_dir removes the
    // files along with the test object.
    QString writeConfig(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("t%1.conf").arg(++m_count));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    int m_count = 0;

private slots:
    void defaultsApplyAndMissingKeysAreNamed()
    {
        const QStringList missing = GlobalSettings::load({"app", "--config", writeConfig("")});
        // The empty file lacks ApplicationID and UserID too, but those have defaults, so they are
        // not reported.
        QCOMPARE(missing, QStringList({"ApiServer", "SessionID", "FacebookAppID", "BirderFacebookID"}));
        QCOMPARE(GlobalSettings::ApplicationID(), QStringLiteral("Tarvelo2"));
        QCOMPARE(GlobalSettings::UserID(), QStringLiteral("1"));
        QCOMPARE(GlobalSettings::UserFBMessage(), QStringLiteral("I've just added some more information! "));
        QCOMPARE(GlobalSettings::GroupFBMessage(), QStringLiteral("I've just added some more information! "));
        QCOMPARE(GlobalSettings::FBSiteMessage(), QStringLiteral("I've just added a site! "));
        QCOMPARE(GlobalSettings::GraphApiBaseUrl(), QStringLiteral("https://graph.facebook.com/v23.0/"));
        QCOMPARE(GlobalSettings::OAuthDialogUrl(), QStringLiteral("https://www.facebook.com/v23.0/dialog/oauth"));
        QCOMPARE(GlobalSettings::OAuthRedirectUrl(), QStringLiteral("https://www.facebook.com/connect/login_success.html"));
        QCOMPARE(GlobalSettings::loggerDirectory, QStringLiteral("Tarvelo"));
        QCOMPARE(GlobalSettings::loggerFileName, QStringLiteral("TarveloLog.txt"));
        QVERIFY(GlobalSettings::SessionID().isEmpty());
        const QString line = GlobalSettings::missingKeysLine(missing);
        QVERIFY(line.contains("ApiServer, SessionID, FacebookAppID, BirderFacebookID"));
        QVERIFY(!line.contains('\n'));
    }

    void valuesComeFromTheFile()
    {
        const QStringList missing = GlobalSettings::load({"app", "--config", writeConfig(
            "ApplicationID=Other\nApiServer=http://h/gateway.php\nSessionID=abc\nFacebookAppID=1\n"
            "BirderFacebookID=2\nUserFBMessage=\"Hello, birders! \"\nloggerFileName=x.txt\n")});
        QVERIFY(missing.isEmpty());
        QCOMPARE(GlobalSettings::ApplicationID(), QStringLiteral("Other"));
        QCOMPARE(GlobalSettings::ApiServer(), QStringLiteral("http://h/gateway.php"));
        QCOMPARE(GlobalSettings::Server(), GlobalSettings::ApiServer());
        // The quotes are stripped, while the comma and the closing blank inside them survive.
        QCOMPARE(GlobalSettings::UserFBMessage(), QStringLiteral("Hello, birders! "));
        QCOMPARE(GlobalSettings::loggerFileName, QStringLiteral("x.txt"));
    }

    void configPathChoice()
    {
        // Set before the first two checks, so they also show that the command line wins over the
        // environment. The third has no option and falls back to the variable.
        qputenv("TARVELO_CONFIG", "/from/env.conf");
        QCOMPARE(services::tarvelo::ConfigurationFile::locate({"app", "--config", "/a.conf"}), QStringLiteral("/a.conf"));
        QCOMPARE(services::tarvelo::ConfigurationFile::locate({"app", "--config=/b.conf"}), QStringLiteral("/b.conf"));
        QCOMPARE(services::tarvelo::ConfigurationFile::locate({"app"}), QStringLiteral("/from/env.conf"));
        qunsetenv("TARVELO_CONFIG");
        // Reached with neither option nor variable. The directory in front depends on the account,
        // so just the end is compared.
        QVERIFY(services::tarvelo::ConfigurationFile::locate({"app"}).endsWith("tarvelo/tarvelo.conf"));
    }
};

QTEST_GUILESS_MAIN(TestGlobalSettings)
#include "tst_globalsettings.moc"
