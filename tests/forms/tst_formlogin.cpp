// The forms and the login screen with its real web view, on a virtual X display, against the
// reference server's social network sandbox: Allow in the sandbox's dialog returns to the
// form, which posts and closes; a dialog that cannot load lets the user cancel, and the form
// comes back, posts nothing without a token and closes.
#include "core/HttpFixture.h"
#include "forms/AppDriver.h"
#include "forms/FormsFixture.h"
#include "shell/UiTestEnvironment.h"

#include "model/proxy/FBProxy.h"
#include "social/SessionRecord.h"

#include <QGuiApplication>
#include <QtWebView/QtWebView>

using namespace formsfixture;
using model::proxy::FBProxy;
using model::proxy::UserProxy;

class TestFormLogin : public QObject
{
    Q_OBJECT

public:
    explicit TestFormLogin(UiTestEnvironment &env) : m_env(env) {}

private:
    UiTestEnvironment &m_env;
    ServerProcess m_server;
    QString m_session;
    std::unique_ptr<AppDriver> m_app;


private slots:
    void initTestCase()
    {
        m_session = m_server.addAccount(QStringLiteral("1"));
        QVERIFY(startWithSandbox(m_server));
    }
    void init()
    {
        configure(m_env.path(), m_server, m_session);
        setSharing(true, true, std::nullopt);
        social::HeldSession::clear();
        forgetDrafts();
        m_app = std::make_unique<AppDriver>();
        QVERIFY(m_app->start());
    }
    void cleanup() { m_app.reset(); }

    void allowInTheDialogThenPost()
    {
        AppDriver &app = *m_app;
        const int postsBefore = int(posts(m_server).size());
        QVERIFY(app.openAddSite());
        app.click(app.input("nameTxt"));
        app.type("Dialog test pools");
        app.click(app.find("addButton"));
        QVERIFY(app.shows("FBLogin"));
        QVERIFY(UserProxy::LoggingIn());
        QVERIFY(m_app->pressInLoginDialog("allow"));

        QVERIFY(app.shows("Sites"));
        QVERIFY(UserProxy::Token() && !UserProxy::Token()->isEmpty());
        QVERIFY(!UserProxy::LoggingIn());
        QTRY_COMPARE_WITH_TIMEOUT(posts(m_server).size() - postsBefore, 2, 10000);
        QStringList sent = posts(m_server).mid(postsBefore);
        sent.sort();
        const QString pools = QStringLiteral("Dialog test pools");
        QCOMPARE(sent, (QStringList{Page + "|page|" + pageSiteMessage(firstCountryName(), QString(), pools, QString()),
                                    "me|user|" + ownFeedSiteMessage(firstCountryName(), QString(), pools, QString())}));
        QTRY_VERIFY(AppDriver::allRowTexts(app.find("sitesList"), "site").contains(QStringLiteral("Dialog test pools")));
    }

    void dialogUnreachableThenCancel()
    {
        AppDriver &app = *m_app;
        // The dialog's address leads nowhere: the login screen says so and offers Cancel.
        configure(m_env.path(), m_server.url(QStringLiteral("/gateway.php")), m_server.url(QString()), m_session,
                  QUrl(QStringLiteral("http://127.0.0.1:%1").arg(HttpFixture::closedPort())));
        const int postsBefore = int(posts(m_server).size());
        QVERIFY(app.openAddInfo());
        app.click(app.input("dateTxt"));
        app.type("24 Dec");
        app.key(Qt::Key_Return);
        app.type("Cancelled login owl");
        app.click(app.find("addBtn"));
        QVERIFY(app.shows("FBLogin"));
        QTRY_VERIFY_WITH_TIMEOUT(app.find("messagePanel")->isVisible(), 30000);
        app.click(app.find("cancelButton"));

        QVERIFY(app.shows("LatestInfo"));
        QVERIFY(!UserProxy::LoggingIn());
        QVERIFY(!UserProxy::Token());
        QTRY_VERIFY(AppDriver::allRowTexts(app.find("commentsList"), "comment").contains(QStringLiteral("Cancelled login owl")));
        QCOMPARE(posts(m_server).mid(postsBefore), QStringList());
    }
};

int main(int argc, char **argv)
{
    UiTestEnvironment environment;
    QtWebView::initialize();
    QGuiApplication app(argc, argv);
    TestFormLogin test(environment);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formlogin.moc"
