// The login dialog's addresses: a login starts only when the dialog and the redirect address
// may carry its secrets (https, or http to this machine), the same rule as the Graph API's calls.
#include "social/LoginFlow.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using social::LoginFlow;

class TestLoginFlow : public QObject
{
    Q_OBJECT

private slots:
    void startsOnlyOnSafeAddresses_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<bool>("starts");

        const QString realDialog = QStringLiteral("https://www.facebook.com/v23.0/dialog/oauth");
        const QString realRedirect = QStringLiteral("https://www.facebook.com/connect/login_success.html");
        const QString sandboxDialog = QStringLiteral("http://127.0.0.1:8080/social/dialog/oauth");
        const QString sandboxRedirect = QStringLiteral("http://127.0.0.1:8080/social/connect/login_success.html");
        QTest::newRow("the real service") << realDialog << realRedirect << true;
        QTest::newRow("a sandbox on 127.0.0.1") << sandboxDialog << sandboxRedirect << true;
        QTest::newRow("a sandbox on localhost") << "http://localhost:8080/social/dialog/oauth"
                                                << "http://localhost:8080/cb" << true;
        QTest::newRow("a sandbox on [::1]") << "http://[::1]:8080/social/dialog/oauth" << "http://[::1]:8080/cb" << true;
        QTest::newRow("a sandbox dialog, the real redirect") << sandboxDialog << realRedirect << true;
        QTest::newRow("plain http dialog elsewhere") << "http://www.facebook.com/v23.0/dialog/oauth" << realRedirect << false;
        QTest::newRow("plain http redirect elsewhere") << realDialog << "http://192.0.2.1/cb" << false;
        QTest::newRow("a loopback-looking name") << "http://127.0.0.1.example.com/dialog/oauth" << sandboxRedirect << false;
        QTest::newRow("not http") << realDialog << "file:///tmp/cb.html" << false;
        QTest::newRow("a custom scheme") << realDialog << "tarvelo://login" << false;
        QTest::newRow("no redirect address") << realDialog << "" << false;
        QTest::newRow("no dialog address") << "" << realRedirect << false;
    }
    void startsOnlyOnSafeAddresses()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, redirect);
        QFETCH(bool, starts);
        LoginFlow flow{QUrl(dialog), QUrl(redirect), QStringLiteral("184298374651123"), {QStringLiteral("user_status")}};
        QSignalSpy browser(&flow, &LoginFlow::authorizeWithBrowser);
        QCOMPARE(flow.addressesSafe(), starts);
        flow.grant();
        QCOMPARE(browser.count(), starts ? 1 : 0);
        QCOMPARE(flow.dialogAddress().isEmpty(), !starts);
        if (starts)
            QCOMPARE(flow.dialogAddress().adjusted(QUrl::RemoveQuery), QUrl(dialog));

        // An answer on the redirect address with this login's state counts only when it started.
        social::SessionRecord session;
        const QUrl answer(redirect + "#access_token=EAAGm0PX4ZCps&state=" + flow.state());
        const LoginFlow::Outcome outcome = flow.takeAddress(answer, &session);
        if (!redirect.isEmpty())
            QCOMPARE(outcome, starts ? LoginFlow::Outcome::Granted : LoginFlow::Outcome::Refused);
        QCOMPARE(session.accessToken, starts ? QStringLiteral("EAAGm0PX4ZCps") : QString());
        QCOMPARE(flow.status() == LoginFlow::Status::Granted, starts);
    }

    // Each login judges its addresses afresh: one refused after an earlier one started leaves
    // neither that login's dialog address nor its waiting answer behind.
    void refusedLoginEndsTheEarlierOne()
    {
        const QString redirect = QStringLiteral("https://www.facebook.com/connect/login_success.html");
        LoginFlow flow{QUrl("https://www.facebook.com/v23.0/dialog/oauth"), QUrl(redirect), QStringLiteral("1"), {}};
        flow.grant();
        QVERIFY(!flow.dialogAddress().isEmpty());
        const QString earlierState = flow.state();
        flow.setAuthorizationUrl(QUrl("http://192.0.2.1/dialog/oauth"));
        flow.grant();
        QVERIFY(flow.dialogAddress().isEmpty());
        QCOMPARE(flow.takeAddress(QUrl(redirect + "#access_token=x&state=" + earlierState), nullptr),
                 LoginFlow::Outcome::Refused);
    }
};

QTEST_GUILESS_MAIN(TestLoginFlow)

#include "tst_loginflow.moc"
