// The forms against the reference server's social network sandbox when the held token stops
// working: the sandbox expires every token, the next entry's posts are refused, the login
// screen comes back on the current tab, and after Allow the refused posts are made; after
// Cancel the birder is told the entry was not shared, in a notice the keyboard dismisses.
// The login's web view needs a display (a virtual X display under ctest).
#include "forms/AppDriver.h"
#include "forms/FormsFixture.h"
#include "shell/UiTestEnvironment.h"

#include "model/proxy/FBProxy.h"
#include "model/proxy/ShareRecovery.h"
#include "social/SessionRecord.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QtWebView/QtWebView>

using namespace formsfixture;
using model::proxy::ShareRecovery;
using model::proxy::FBProxy;
using model::proxy::UserProxy;

class TestFormRelogin : public QObject
{
    Q_OBJECT

public:
    explicit TestFormRelogin(UiTestEnvironment &env) : m_env(env) {}

private:
    UiTestEnvironment &m_env;
    ServerProcess m_server;
    QString m_session;
    std::unique_ptr<AppDriver> m_app;


    // A site added through the form while a token is held: posted at once, the form closed.
    bool addSite(const QByteArray &name)
    {
        AppDriver &app = *m_app;
        // From the Sites screen the last form closed to, or through the tabs.
        if (app.top() && app.top()->objectName() == QLatin1String("Sites"))
            app.click(app.find("addNewBtn"));
        else if (!app.openAddSite())
            return false;
        if (!app.shows("AddSite"))
            return false;
        app.click(app.input("nameTxt"));
        app.type(name);
        app.click(app.find("addButton"));
        return true;
    }

    // The two posts of a site added with nothing but its name typed.
    [[nodiscard]] static QStringList expectedSitePosts(const QString &name)
    {
        QStringList posts{Page + "|page|" + pageSiteMessage(firstCountryName(), QString(), name, QString()),
                          "me|user|" + ownFeedSiteMessage(firstCountryName(), QString(), name, QString())};
        posts.sort();
        return posts;
    }
    [[nodiscard]] QStringList postsSince(int before)
    {
        QStringList sent = posts(m_server).mid(before);
        sent.sort();
        return sent;
    }

    // A first site shared with the held token, then every token expired: the next site's
    // posts are refused and the login screen is on show.
    void shareThenExpireThenAddAnother(int *postsBefore)
    {
        AppDriver &app = *m_app;
        const int first = int(posts(m_server).size());
        QVERIFY(addSite("Before expiry marsh"));
        QVERIFY(app.shows("Sites"));
        QTRY_COMPARE_WITH_TIMEOUT(postsSince(first), expectedSitePosts(QStringLiteral("Before expiry marsh")), 10000);

        QCOMPARE(exchange(m_server, "POST", QStringLiteral("/social/tokens/expire"), "reason=expired").status, 303);
        *postsBefore = int(posts(m_server).size());
        QVERIFY(addSite("After expiry marsh"));
        QVERIFY(app.shows("FBLogin", 20000));
        QVERIFY(!UserProxy::Token());
        QVERIFY(!UserProxy::LoggingIn());
        QCOMPARE(ShareRecovery::instance().waitingPosts(), 2);
    }

private slots:
    void initTestCase()
    {
        m_session = m_server.addAccount(QStringLiteral("1"));
        QVERIFY(startWithSandbox(m_server));
    }
    void init()
    {
        configure(m_env.path(), m_server, m_session);
        social::HeldSession::clear();
        forgetDrafts();
        ShareRecovery::instance().reset();
        m_app = std::make_unique<AppDriver>();
        QVERIFY(m_app->start());
        setSharing(true, true, sandboxToken(m_server));
    }
    void cleanup() { m_app.reset(); }

    void allowAfterTheRefusalThenThePostsAreMade()
    {
        int before = 0;
        shareThenExpireThenAddAnother(&before);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_app->pressInLoginDialog("allow"));

        AppDriver &app = *m_app;
        QVERIFY(app.shows("Sites"));
        QVERIFY(UserProxy::Token() && !UserProxy::Token()->isEmpty());
        QVERIFY(FBProxy::Site().site == QStringLiteral("After expiry marsh"));
        QTRY_COMPARE_WITH_TIMEOUT(postsSince(before), expectedSitePosts(QStringLiteral("After expiry marsh")), 10000);
        QCOMPARE(ShareRecovery::instance().waitingPosts(), 0);
        QVERIFY(!app.find(app.window()->contentItem(), "notSharedNotice")->isVisible());
    }

    void cancelAfterTheRefusalThenTheBirderIsTold()
    {
        int before = 0;
        shareThenExpireThenAddAnother(&before);
        if (QTest::currentTestFailed())
            return;
        AppDriver &app = *m_app;
        // Declined twice in the dialog, the screen offers its own Cancel.
        QVERIFY(m_app->pressInLoginDialog("cancel"));
        QTRY_VERIFY_WITH_TIMEOUT(app.find("messagePanel") && app.find("messagePanel")->isVisible(), 30000);
        app.click(app.find("cancelButton"));
        QVERIFY(app.shows("Sites"));

        QQuickItem *notice = app.find(app.window()->contentItem(), "notSharedNotice");
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(app.find(notice, "notSharedText")->property("text").toString(), ShareRecovery::cancelledNotice());
        QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(notice);
        QVERIFY(alert);
        QCOMPARE(alert->role(), QAccessible::AlertMessage);
        QCOMPARE(alert->text(QAccessible::Name), ShareRecovery::cancelledNotice());
        QCOMPARE(postsSince(before), QStringList());

        // The notice takes the keyboard focus and Return dismisses it; the screen has it back.
        QTRY_COMPARE(app.focused() ? app.focused()->objectName() : QString(), QStringLiteral("notSharedDismissButton"));
        app.key(Qt::Key_Return);
        QTRY_VERIFY(!notice->isVisible());
        QCOMPARE(ShareRecovery::instance().notice(), QString());
        QVERIFY(app.focused() && (app.focused() == app.top() || app.top()->isAncestorOf(app.focused())));
        QCOMPARE(postsSince(before), QStringList());
    }
};

int main(int argc, char **argv)
{
    UiTestEnvironment environment;
    QtWebView::initialize();
    QGuiApplication app(argc, argv);
    TestFormRelogin test(environment);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formrelogin.moc"
