// The Facebook login screen's rules without a web view: the dialog's address, which answers
// end the login, and that no attempt follows another without the user's action.
#include "core/TestHome.h"

#include "model/GlobalSettings.h"
#include "model/proxy/UserProxy.h"
#include "services/tarvelo/ConfigurationFile.h"
#include "views/FBLoginController.h"

#include "social/SessionRecord.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using model::proxy::UserProxy;
using views::FBLoginController;

namespace {
// Plays the web view's part for an FBLoginController: the tests read dialogAddress(), hand page
// addresses to addressSeen() or report failures, then check the stage, the message, the count of
// attempts and the token in UserProxy. The configuration, that token and the held session are
// shared by the whole process, so init() sets them afresh. activate() has to come before the rest,
// because it decides whether a dialog is wanted, a message stands or the login is done already.
// Stage "done" goes with one leaveRequested; stage "message" stands until tryAgain() or cancel().
const QString Redirect = QStringLiteral("http://127.0.0.1:5/social/connect/login_success.html");

// Fully decoded, so that the state can be pasted into an answer or compared as it is. An address
// without a state gives an empty string.
QString stateOf(const QUrl &dialog)
{
    return QUrlQuery(dialog).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
}
} // namespace

class TestFBLoginController : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes t.conf anew and loads it as the command line option --config would. A second call in
    // the same test replaces the addresses that init() had set. A failing QVERIFY leaves only this
    // helper, so the settings would then stay as they were before the call.
    void loadConfiguration(const QByteArray &dialog, const QByteArray &redirect)
    {
        const QString path = m_dir.filePath(QStringLiteral("t.conf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("FacebookAppID=184298374651123\nOAuthDialogUrl=" + dialog + "\nOAuthRedirectUrl=" + redirect + "\n");
        // Closing writes out what the file object still buffers; load() opens the same path next
        // and could otherwise read it short.
        f.close();
        model::GlobalSettings::load({QStringLiteral("app"), QStringLiteral("--config"), path});
    }

private slots:
    // Runs before every test function and again before every data row. Without it the token of the
    // "allowed" row would still be there for the rows that expect none, and a held session would
    // end a login without a dialog.
    void init()
    {
        loadConfiguration("http://127.0.0.1:5/social/dialog/oauth", Redirect.toUtf8());
        UserProxy::setToken(std::nullopt);
        social::HeldSession::clear();
    }

    // The state differs from login to login, so the address can't be compared as a whole: the part
    // before the query is checked first, then each item by itself. The scope is compared as one
    // string, which makes the order of the permissions part of the rule.
    void dialogAddressAsksForThePermissionsInOrder()
    {
        FBLoginController controller;
        controller.activate();
        QCOMPARE(controller.stage(), QStringLiteral("loggingIn"));
        QVERIFY(controller.webViewWanted());
        const QUrl dialog = controller.dialogAddress();
        QCOMPARE(dialog.adjusted(QUrl::RemoveQuery).toString(), QStringLiteral("http://127.0.0.1:5/social/dialog/oauth"));
        const QUrlQuery q(dialog);
        QCOMPARE(q.queryItemValue("client_id"), QStringLiteral("184298374651123"));
        QCOMPARE(q.queryItemValue("redirect_uri", QUrl::FullyDecoded), Redirect);
        QCOMPARE(q.queryItemValue("response_type"), QStringLiteral("token"));
        QCOMPARE(q.queryItemValue("scope", QUrl::FullyDecoded),
                 QStringLiteral("manage_pages,publish_stream,user_website,user_status,user_about_me"));
        // A lower bound on the length, since the value itself can't be known beforehand.
        QVERIFY(stateOf(dialog).size() >= 32);

        // Each login has its own state.
        FBLoginController other;
        other.activate();
        QVERIFY(stateOf(other.dialogAddress()) != stateOf(dialog));
    }

    // The web view goes to these addresses in turn ("STATE" is this login's state); then the
    // screen stands in `stage` with `attempts` web views made, the token held or not.
    void answers_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("message");

        const QString allow = Redirect + "#access_token=EAAGm0PX4ZCps&expires_in=5183944&state=STATE";
        // A denial carries its values in the query, with only "_=_" as the fragment, while a token
        // comes in the fragment. The controller must read both parts to pass these rows.
        const QString deny = Redirect + "?error=access_denied&error_code=200&error_description=Permissions+error"
                                         "&error_reason=user_denied&state=STATE#_=_";
        QTest::newRow("allowed") << QStringList{"http://127.0.0.1:5/social/dialog/oauth?x=1", allow}
                                 << "done" << 1 << "EAAGm0PX4ZCps" << "";
        // The second address begins with the whole redirect address and has the right state, so a
        // comparison of beginnings would take its token. The match must cover the full path.
        QTest::newRow("other pages of the dialog change nothing")
            << QStringList{"http://127.0.0.1:5/social/help", Redirect + ".evil#access_token=x&state=STATE"}
            << "loggingIn" << 1 << "" << "";
        // The first cancellation opens the dialog once more by itself: attempts goes from 1 to 2
        // and the stage stays "loggingIn". In the next row the second cancellation leaves attempts
        // at 2 and shows the message instead of a third dialog.
        QTest::newRow("cancelled once: the dialog again") << QStringList{deny} << "loggingIn" << 2 << "" << "";
        QTest::newRow("cancelled twice: the message")
            << QStringList{deny, deny} << "message" << 2 << "" << FBLoginController::notLoggedInMessage();
        QTest::newRow("cancelled, then allowed") << QStringList{deny, allow} << "done" << 2 << "EAAGm0PX4ZCps" << "";
        // A token that comes with a foreign state is not stored, and no new dialog follows:
        // attempts stays at 1 and the message waits for the user.
        QTest::newRow("wrong state refused")
            << QStringList{Redirect + "#access_token=stolen&state=other"}
            << "message" << 1 << "" << FBLoginController::unconfirmedMessage();
        QTest::newRow("no state refused") << QStringList{Redirect + "#access_token=stolen"}
                                          << "message" << 1 << "" << FBLoginController::unconfirmedMessage();
        // This row and the next two each change one part of the redirect address, the host, the
        // port or the user part, and keep the right state and a token. Such a page counts as one
        // passing by: the login goes on without a message.
        QTest::newRow("another host is not the redirect")
            << QStringList{"http://127.0.0.2:5/social/connect/login_success.html#access_token=x&state=STATE"}
            << "loggingIn" << 1 << "" << "";
        QTest::newRow("another port is not the redirect")
            << QStringList{"http://127.0.0.1:6/social/connect/login_success.html#access_token=x&state=STATE"}
            << "loggingIn" << 1 << "" << "";
        QTest::newRow("a user part is not the redirect")
            << QStringList{"http://me@127.0.0.1:5/social/connect/login_success.html#access_token=x&state=STATE"}
            << "loggingIn" << 1 << "" << "";
        QTest::newRow("the redirect without a token")
            << QStringList{Redirect + "#state=STATE"} << "message" << 1 << "" << FBLoginController::notLoggedInMessage();
        // Unlike the user's cancellation, an error of the server does not open the dialog a second
        // time, so attempts stays at 1.
        QTest::newRow("another error") << QStringList{Redirect + "?error=server_error&state=STATE"}
                                       << "message" << 1 << "" << FBLoginController::notLoggedInMessage();
    }
    // Runs one row: each address is handed over in turn as if the web view had gone there, and
    // only the final standing is checked.
    void answers()
    {
        QFETCH(QStringList, addresses);
        FBLoginController controller;
        QSignalSpy left(&controller, &FBLoginController::leaveRequested);
        controller.activate();
        for (const QString &address : addresses) {
            QString a = address;
            // The state is read on each pass, not once before the loop, so an answer after a
            // cancellation carries the state of the dialog wanted at that moment. The replacement
            // minds case, so the parameter name "state" stays as it is.
            a.replace(QStringLiteral("STATE"), stateOf(controller.dialogAddress()));
            controller.addressSeen(QUrl(a));
        }
        QTEST(controller.stage(), "stage");
        QTEST(controller.attempts(), "attempts");
        QTEST(controller.message(), "message");
        QFETCH(QString, token);
        // No token and an empty one count as the same here, which lets the rows write "" for none.
        QCOMPARE(UserProxy::Token().value_or(QString()), token);
        QCOMPARE(left.count(), token.isEmpty() ? 0 : 1);
        // Holds in every row: a web view is wanted exactly while the stage is "loggingIn".
        QCOMPARE(controller.webViewWanted(), controller.stage() == QLatin1String("loggingIn"));
    }

    void pageThatCannotLoadWaitsForTheUser()
    {
        FBLoginController controller;
        QSignalSpy left(&controller, &FBLoginController::leaveRequested);
        controller.activate();
        controller.pageFailed();
        QCOMPARE(controller.stage(), QStringLiteral("message"));
        QCOMPARE(controller.message(), FBLoginController::unreachableMessage());
        QVERIFY(!controller.webViewWanted());
        // Late reports of the gone web view start nothing.
        controller.pageFailed();
        // Even an answer with a token is ignored once the failure has been shown; neither the
        // count nor the token may change.
        controller.addressSeen(QUrl(Redirect + "#access_token=x&state=" + stateOf(controller.dialogAddress())));
        QCOMPARE(controller.attempts(), 1);
        QVERIFY(!UserProxy::Token());

        controller.tryAgain();
        QCOMPARE(controller.stage(), QStringLiteral("loggingIn"));
        QCOMPARE(controller.attempts(), 2);
        controller.webViewFailed();
        QCOMPARE(controller.message(), FBLoginController::noWebViewMessage());

        controller.cancel();
        QCOMPARE(controller.stage(), QStringLiteral("done"));
        QCOMPARE(left.count(), 1);
        QVERIFY(!UserProxy::Token());
        // After cancel() the login is over, so trying again makes no third attempt.
        controller.tryAgain();
        QCOMPARE(controller.attempts(), 2);
    }

    void noWebViewPossibleShowsTheMessageAtOnce()
    {
        FBLoginController controller;
        // Must be told before activate(), which would otherwise ask for a web view. As attempts
        // counts only web views made, it stays at 0 here, also after tryAgain().
        controller.setWebViewPossible(false);
        controller.activate();
        QCOMPARE(controller.stage(), QStringLiteral("message"));
        QCOMPARE(controller.message(), FBLoginController::noWebViewMessage());
        QCOMPARE(controller.attempts(), 0);
        controller.tryAgain();
        QCOMPARE(controller.stage(), QStringLiteral("message"));
        QCOMPARE(controller.attempts(), 0);
        QVERIFY(!controller.webViewWanted());
    }

    // Addresses that would carry the token in clear to another machine open no web view; the
    // message stands until the user chooses, and trying again refuses again.
    void unsafeAddressesOpenNoDialog_data()
    {
        QTest::addColumn<QByteArray>("dialog");
        QTest::addColumn<QByteArray>("redirect");
        QTest::newRow("dialog in clear") << QByteArray("http://login.example.org/dialog/oauth") << Redirect.toUtf8();
        QTest::newRow("redirect in clear")
            << QByteArray("http://127.0.0.1:5/social/dialog/oauth") << QByteArray("http://login.example.org/done.html");
    }
    void unsafeAddressesOpenNoDialog()
    {
        QFETCH(QByteArray, dialog);
        QFETCH(QByteArray, redirect);
        loadConfiguration(dialog, redirect);
        FBLoginController controller;
        controller.activate();
        QCOMPARE(controller.stage(), QStringLiteral("message"));
        QCOMPARE(controller.message(), FBLoginController::unreachableMessage());
        QVERIFY(!controller.webViewWanted());
        controller.tryAgain();
        QCOMPARE(controller.stage(), QStringLiteral("message"));
        QCOMPARE(controller.attempts(), 0);
        QVERIFY(!controller.webViewWanted());
    }

    void heldSessionNeedsNoDialog()
    {
        // The session is held for the same app ID that loadConfiguration() writes. activate() then
        // passes its token on to UserProxy and makes no web view.
        social::HeldSession::hold(QStringLiteral("184298374651123"), {QStringLiteral("held-token"), QStringLiteral("7")});
        FBLoginController controller;
        // Has to listen before activate(), because with a held session the signal comes during
        // that call.
        QSignalSpy left(&controller, &FBLoginController::leaveRequested);
        controller.activate();
        QCOMPARE(controller.stage(), QStringLiteral("done"));
        QCOMPARE(controller.attempts(), 0);
        QCOMPARE(UserProxy::Token(), std::optional<QString>(QStringLiteral("held-token")));
        QCOMPARE(left.count(), 1);
    }
};

// Written out instead of using a test macro so that the TestHome is made before the application
// object and outlives it.
int main(int argc, char **argv)
{
    TestHome home;
    QGuiApplication app(argc, argv);
    TestFBLoginController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fblogincontroller.moc"
