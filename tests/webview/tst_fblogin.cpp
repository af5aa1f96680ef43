// The Facebook login screen with its real web view against a small dialog server and against
// the reference server's social sandbox: Allow stores the token and the screen leaves; Cancel
// offers the dialog once more and then waits for the user; a dialog that cannot load, or whose
// server stays silent, waits for the user; an answer with a wrong state is refused.
#include "core/HttpFixture.h"
#include "core/TestHome.h"
#include "model/GlobalSettings.h"
#include "model/proxy/UserProxy.h"
#include "remoting/RequestTimeouts.h"
#include "social/SessionRecord.h"
#include "ui/ScreenHarness.h"
#ifdef TARVELO_SERVER_BIN
#include "server/ServerProcess.h"
#endif

#include <QAccessible>
#include <QDirIterator>
#include <QGuiApplication>
#include <QJSValue>
#include <QUrlQuery>
#include <QtTest>
#include <QtWebView/QtWebView>

using model::proxy::UserProxy;

namespace {

// What the dialog's Allow link answers: the token and the state the dialog was given, or a
// state of its own.
enum class AllowAnswer { RightState, WrongState };

// A dialog page with an Allow and a Cancel link that go to the redirect address as the real
// dialog's answers do.
QByteArray dialogPage(const QUrlQuery &query, AllowAnswer answer)
{
    const QString redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded);
    const QString allowState = answer == AllowAnswer::RightState ? state : QStringLiteral("forged");
    return QStringLiteral("<html><body><h1>Log in</h1>"
                          "<a id=\"allow\" href=\"%1#access_token=EAAtest123&expires_in=5183944&state=%2\">Allow</a> "
                          "<a id=\"cancel\" href=\"%1?error=access_denied&error_reason=user_denied&state=%3#_=_\">Cancel</a>"
                          "</body></html>")
        .arg(redirect, allowState, state)
        .toUtf8();
}

} // namespace

class TestFBLogin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<HttpFixture> m_dialog;
    std::unique_ptr<ScreenHarness> m_harness;
    AllowAnswer m_answer = AllowAnswer::RightState;
    int m_dialogLoads = 0;

    void configure(const QString &dialogBase, const QString &redirectBase = {})
    {
        const QString path = m_dir.filePath(QStringLiteral("t.conf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("FacebookAppID=184298374651123\nOAuthDialogUrl=%1/dialog/oauth\n"
                               "OAuthRedirectUrl=%2/connect/login_success.html\n")
                    .arg(dialogBase, redirectBase.isEmpty() ? m_dialog->baseUrl() : redirectBase)
                    .toUtf8());
        f.close();
        model::GlobalSettings::load({QStringLiteral("app"), QStringLiteral("--config"), path});
    }

    QQuickItem *openLogin()
    {
        m_harness->cover();
        return m_harness->open(QStringLiteral("FBLogin"));
    }
    static QObject *controllerOf(QQuickItem *screen) { return screen->property("controller").value<QObject *>(); }
    static QString stageOf(QQuickItem *screen) { return controllerOf(screen)->property("stage").toString(); }

    // Clicks a link or button of the dialog page once the current web view shows it.
    bool clickInDialog(QQuickItem *screen, const char *id, bool countLoads = true)
    {
        QObject *view = nullptr;
        if (!QTest::qWaitFor([&] {
                view = screen->property("webView").value<QObject *>();
                return view && !view->property("loading").toBool() && view->property("loadProgress").toInt() == 100
                    && (m_dialogLoads > 0 || !countLoads)
                    && view->property("url").toUrl().path().endsWith(QLatin1String("/dialog/oauth"));
            }, 20000))
            return false;
        // Clicks as soon as the page's element is there.
        const QString script = QStringLiteral("(function press() { const e = document.getElementById('%1');"
                                              " if (e) e.click(); else setTimeout(press, 50); })()")
                                   .arg(QLatin1String(id));
        return QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, script), Q_ARG(QJSValue, QJSValue()));
    }

private slots:
    void init()
    {
        UserProxy::setToken(std::nullopt);
        social::HeldSession::clear();
        m_answer = AllowAnswer::RightState;
        m_dialogLoads = 0;
        m_dialog = std::make_unique<HttpFixture>();
        m_dialog->respond([this](const HttpFixture::Request &request) {
            HttpFixture::Response response;
            response.contentType = "text/html; charset=utf-8";
            if (request.path == "/dialog/oauth") {
                ++m_dialogLoads;
                response.body = dialogPage(QUrlQuery(QString::fromLatin1(request.query)), m_answer);
            } else {
                response.body = "<html><body>Success</body></html>";
            }
            return response;
        });
        m_harness = std::make_unique<ScreenHarness>(phoneFacts());
    }
    void cleanup()
    {
        m_harness.reset();
        m_dialog.reset();
    }

    void allowStoresTheTokenAndLeaves()
    {
        configure(m_dialog->baseUrl());
        QQuickItem *screen = openLogin();
        QVERIFY(screen);
        QCOMPARE(m_harness->depth(), 2);
        QVERIFY(clickInDialog(screen, "allow"));
        QTRY_COMPARE_WITH_TIMEOUT(m_harness->depth(), 1, 20000);
        QCOMPARE(UserProxy::Token(), std::optional<QString>(QStringLiteral("EAAtest123")));
        QCOMPARE(m_dialogLoads, 1);
    }

    void cancelOffersTheDialogOnceMoreThenWaits()
    {
        configure(m_dialog->baseUrl());
        QQuickItem *screen = openLogin();
        QVERIFY(clickInDialog(screen, "cancel"));
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogLoads, 2, 20000);
        QCOMPARE(stageOf(screen), QStringLiteral("loggingIn"));
        QVERIFY(clickInDialog(screen, "cancel"));
        QTRY_COMPARE_WITH_TIMEOUT(stageOf(screen), QStringLiteral("message"), 20000);
        QVERIFY(!screen->property("webView").value<QObject *>());
        // No further attempt without the user.
        QTest::qWait(500);
        QCOMPARE(m_dialogLoads, 2);

        // The message and its buttons as a screen reader finds them; Cancel leaves.
        QQuickItem *text = ScreenHarness::item(screen, QStringLiteral("messageText"));
        QVERIFY(text && text->isVisible());
        QAccessibleInterface *textAccess = QAccessible::queryAccessibleInterface(text);
        QVERIFY(textAccess);
        QCOMPARE(textAccess->text(QAccessible::Name), QStringLiteral("You are not logged in to Facebook."));
        QQuickItem *cancel = ScreenHarness::item(screen, QStringLiteral("cancelButton"));
        QAccessibleInterface *cancelAccess = QAccessible::queryAccessibleInterface(cancel);
        QVERIFY(cancelAccess && cancelAccess->actionInterface());
        QCOMPARE(cancelAccess->role(), QAccessible::Button);
        QCOMPARE(cancelAccess->text(QAccessible::Name), QStringLiteral("Cancel"));
        cancelAccess->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(m_harness->depth(), 1);
        QVERIFY(!UserProxy::Token());
    }

    // A dialog server where nothing listens, or one that takes the connection and never
    // answers: the page fails (the silent one once a call's limit has passed), and the message
    // waits for the user.
    void dialogThatCannotLoadWaitsForTheUser_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("nothing listens") << false;
        QTest::newRow("the server stays silent") << true;
    }
    void dialogThatCannotLoadWaitsForTheUser()
    {
        QFETCH(bool, silent);
        HttpFixture silentServer;
        silentServer.respond(HttpFixture::Response{200, {}, "text/html", true, HttpFixture::Ending::Never});
        // The silent page runs out after a short limit rather than a call's 20 s.
        const auto restoreLimit = qScopeGuard([] { RequestTimeouts::setLimit(RequestTimeouts::Kind::Call, {}); });
        if (silent)
            RequestTimeouts::setLimit(RequestTimeouts::Kind::Call, std::chrono::milliseconds(500));
        configure(silent ? silentServer.baseUrl() : QStringLiteral("http://127.0.0.1:%1").arg(HttpFixture::closedPort()));
        QQuickItem *screen = openLogin();
        QCOMPARE(controllerOf(screen)->property("pageTimeLimit").toInt(), silent ? 500 : int(RequestTimeouts::DefaultCall.count()));
        QTRY_COMPARE_WITH_TIMEOUT(stageOf(screen), QStringLiteral("message"), 20000);
        QCOMPARE(controllerOf(screen)->property("message").toString(),
                 QStringLiteral("Facebook's login page could not be loaded."));
        QVERIFY(!screen->property("webView").value<QObject *>());
        if (silent)
            QVERIFY(!silentServer.requests().isEmpty());
        QTest::qWait(500);
        QCOMPARE(controllerOf(screen)->property("attempts").toInt(), 1);

        // Try again, now with a dialog that answers: a fresh web view and the dialog.
        RequestTimeouts::setLimit(RequestTimeouts::Kind::Call, {});
        configure(m_dialog->baseUrl());
        QQuickItem *tryAgain = ScreenHarness::item(screen, QStringLiteral("tryAgainButton"));
        m_harness->click(tryAgain);
        QVERIFY(clickInDialog(screen, "allow"));
        QTRY_COMPARE_WITH_TIMEOUT(m_harness->depth(), 1, 20000);
        QCOMPARE(UserProxy::Token(), std::optional<QString>(QStringLiteral("EAAtest123")));
    }

    void wrongStateIsRefused()
    {
        configure(m_dialog->baseUrl());
        m_answer = AllowAnswer::WrongState;
        QQuickItem *screen = openLogin();
        QVERIFY(clickInDialog(screen, "allow"));
        QTRY_COMPARE_WITH_TIMEOUT(stageOf(screen), QStringLiteral("message"), 20000);
        QCOMPARE(controllerOf(screen)->property("message").toString(),
                 QStringLiteral("Facebook's answer could not be confirmed."));
        QVERIFY(!UserProxy::Token());
        QCOMPARE(m_harness->depth(), 2);
        QTest::qWait(500);
        QCOMPARE(m_dialogLoads, 1);
    }

#ifdef TARVELO_SERVER_BIN
    // The sandbox's dialog answers through a form and a redirect, as the real one does.
    void againstTheSocialSandbox()
    {
        ServerProcess server(m_dir.filePath(QStringLiteral("sandbox.db")));
        QVERIFY(server.start(false, {QStringLiteral("--social-sandbox")}));
        const QString base = server.url(QStringLiteral("/social")).toString();
        configure(base, base);
        QQuickItem *screen = openLogin();
        QVERIFY(clickInDialog(screen, "cancel", false));
        QTRY_COMPARE_WITH_TIMEOUT(controllerOf(screen)->property("attempts").toInt(), 2, 20000);
        QVERIFY(clickInDialog(screen, "allow", false));
        QTRY_COMPARE_WITH_TIMEOUT(m_harness->depth(), 1, 20000);
        QVERIFY(UserProxy::Token().value_or(QString()).startsWith(QLatin1String("EAAU")));
        // The dialog was asked for the permissions in order, and no token reached the log.
        const QByteArray log = server.errorOutput();
        QVERIFY(log.contains("scope=manage_pages%2Cpublish_stream%2Cuser_website%2Cuser_status%2Cuser_about_me"));
        QVERIFY(!log.contains(UserProxy::Token()->toLatin1()));
        QCOMPARE(server.stop(), 0);

        // Nor any file: the web view keeps no history, cache or cookies on disk.
        QDirIterator files(qEnvironmentVariable("HOME"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QVERIFY2(!TestHome::read(path).contains(UserProxy::Token()->toLatin1()), qPrintable(path));
        }
    }
#endif
};

int main(int argc, char **argv)
{
    TestHome home;
    QtWebView::initialize();
    QGuiApplication app(argc, argv);
    TestFBLogin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fblogin.moc"
