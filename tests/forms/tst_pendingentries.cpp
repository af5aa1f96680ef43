// What the birder added and the server does not have yet, as the real screens show it inside
// the app's Main.qml offscreen: a new site or sighting whose call got no answer is in its list
// at once, marked as waiting to be sent in its text and to a screen reader; one the server
// refused says why and offers Send again and Discard, to a tap and to a screen reader.
#include "forms/AppDriver.h"
#include "forms/FormsFixture.h"
#include "shell/UiTestEnvironment.h"

#include "flows/Outbox.h"
#include "flows/OutboxSender.h"
#include "localstore/LocalSharedStore.h"

#include <QAccessibleActionInterface>
#include <QGuiApplication>

using namespace formsfixture;
using flows::Outbox;
using flows::OutboxEntry;

namespace {

// The accessible names of a list's rows, as far as they are made.
QStringList rowNames(QQuickItem *list)
{
    QStringList names;
    QQuickItem *content = list->property("contentItem").value<QQuickItem *>();
    for (QQuickItem *row : content->childItems())
        if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(row); a && a->role() == QAccessible::ListItem)
            names << a->text(QAccessible::Name);
    return names;
}

// The row of a list whose accessible name starts with `name`; null when none is made.
QQuickItem *rowNamed(QQuickItem *list, const QString &name)
{
    QQuickItem *content = list->property("contentItem").value<QQuickItem *>();
    for (QQuickItem *row : content->childItems())
        if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(row);
            a && a->role() == QAccessible::ListItem && a->text(QAccessible::Name).startsWith(name))
            return row;
    return nullptr;
}

void press(QQuickItem *item)
{
    QVERIFY(item);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
    QVERIFY(a && a->actionInterface());
    QCOMPARE(a->role(), QAccessible::Button);
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

class TestPendingEntries : public QObject
{
    Q_OBJECT

public:
    explicit TestPendingEntries(UiTestEnvironment &env) : m_env(env) {}

private:
    UiTestEnvironment &m_env;
    ServerProcess m_server;
    QString m_session;
    std::unique_ptr<AppDriver> m_app;

    // The gateway at a port where nothing listens; the tree still comes from the server.
    void gatewayAway() { configure(m_env.path(), QUrl(QStringLiteral("http://127.0.0.1:1/gateway.php")), m_server.url(QString()), m_session, m_server.url(QString())); }

    static void emptyOutbox()
    {
        for (const OutboxEntry &e : Outbox::instance().entries())
            Outbox::instance().remove(e.clientId);
    }

private slots:
    void initTestCase()
    {
        QAccessible::setActive(true);
        m_session = m_server.addAccount(QStringLiteral("1"));
        QVERIFY(startWithSandbox(m_server));
        // Sent again by itself only when a test asks.
        flows::OutboxSender::setPauses(std::chrono::hours(1), std::chrono::hours(1));
    }
    void init()
    {
        setSharing(false, false, std::nullopt);
        forgetDrafts();
        emptyOutbox();
    }
    void cleanup()
    {
        m_app.reset();
        emptyOutbox();
    }

    // Add site with no answer from the gateway: back on the Sites list the site is there,
    // marked, and a tap on it opens nothing.
    void waitingSiteIsListed()
    {
        gatewayAway();
        m_app = std::make_unique<AppDriver>();
        QVERIFY(m_app->start());
        QVERIFY(m_app->openAddSite());
        m_app->click(m_app->input("nameTxt"));
        m_app->type("Reed bed at dusk");
        m_app->click(m_app->find("addButton"));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->find("errorMessage")->isVisible(), 10000);
        QCOMPARE(Outbox::instance().entries().size(), std::size_t(1));
        m_app->main().pop(1);
        QVERIFY(m_app->shows("Sites"));
        QQuickItem *list = m_app->find("sitesList");
        QTRY_VERIFY_WITH_TIMEOUT(rowNames(list).contains(QStringLiteral("Reed bed at dusk, Waiting to be sent")), 5000);
        QVERIFY(AppDriver::rowTexts(list, "note").contains(QStringLiteral("Waiting to be sent")));
        const int rows = list->property("count").toInt();
        QVERIFY(m_app->tapRow("sitesList", rows - 1));
        QTest::qWait(200);
        QVERIFY(m_app->shows("Sites"));
    }

    // A sighting with no answer is at the top of its site's list, marked.
    void waitingSightingIsListed()
    {
        gatewayAway();
        m_app = std::make_unique<AppDriver>();
        QVERIFY(m_app->start());
        QVERIFY(m_app->openAddInfo());
        m_app->click(m_app->input("observationTxt"));
        m_app->type("Bittern booming");
        m_app->click(m_app->find("addBtn"));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->find("errorMessage")->isVisible(), 10000);
        m_app->main().pop(1);
        QVERIFY(m_app->shows("LatestInfo"));
        QQuickItem *list = m_app->find("commentsList");
        QTRY_VERIFY_WITH_TIMEOUT(!rowNames(list).isEmpty() && rowNames(list).first().contains(QStringLiteral("Bittern booming")), 5000);
        QVERIFY(rowNames(list).first().endsWith(QStringLiteral("Waiting to be sent")));
    }

    // A refused site says why; Discard takes it away, Send again (once the cause is gone)
    // brings it into the tree as any other site.
    void refusedSiteOffersSendAgainAndDiscard()
    {
        configure(m_env.path(), m_server, m_session);
        OutboxEntry gone;
        gone.kind = OutboxEntry::Kind::Site;
        gone.site.nameTxt = QStringLiteral("Refused and discarded");
        const QString goneId = Outbox::instance().add(gone);
        Outbox::instance().markRefused(goneId, QStringLiteral("the server refused it (INVALID_SESSION)"));
        m_app = std::make_unique<AppDriver>();
        QVERIFY(m_app->start());
        QVERIFY(m_app->openSites());
        QQuickItem *list = m_app->find("sitesList");
        QTRY_VERIFY_WITH_TIMEOUT(rowNames(list).contains(QStringLiteral("Refused and discarded, Not sent: the server refused it (INVALID_SESSION)")), 5000);
        press(AppDriver::find(rowNamed(list, QStringLiteral("Refused and discarded")), "discardButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!Outbox::instance().entry(goneId), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!rowNames(list).join('|').contains(QStringLiteral("Refused and discarded")), 5000);

        OutboxEntry again = gone;
        again.clientId.clear();
        again.site.nameTxt = QStringLiteral("Refused then sent");
        const QString againId = Outbox::instance().add(again);
        Outbox::instance().markRefused(againId, QStringLiteral("the server refused it"));
        QTRY_VERIFY_WITH_TIMEOUT(rowNamed(list, QStringLiteral("Refused then sent, Not sent")), 5000);
        QQuickItem *sendAgain = AppDriver::find(rowNamed(list, QStringLiteral("Refused then sent")), "sendAgainButton");
        QVERIFY(sendAgain && sendAgain->isVisible());
        press(sendAgain);
        QTRY_VERIFY_WITH_TIMEOUT(!Outbox::instance().entry(againId), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rowNames(list).contains(QStringLiteral("Refused then sent")), 10000);
    }
};

TARVELO_UI_TEST_MAIN(TestPendingEntries)
#include "tst_pendingentries.moc"
