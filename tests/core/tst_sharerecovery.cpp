// The recovery of posts refused for an invalid session, without a network: when a login is
// asked for and when not, what a login's outcome does to the waiting posts, and the notice.
#include "core/TestHome.h"
#include "model/GlobalSettings.h"
#include "model/proxy/ShareRecovery.h"
#include "model/proxy/UserProxy.h"
#include "social/SessionRecord.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using model::proxy::ShareRecovery;
using model::proxy::UserProxy;

class TestShareRecovery : public QObject
{
    Q_OBJECT

    ShareRecovery &recovery = ShareRecovery::instance();
    int m_resent = 0;
    // Whether the shell shows the login screen when it is wanted.
    bool m_shellShowsLogin = true;

    ShareRecovery::Resend countResend()
    {
        return [this] { ++m_resent; };
    }

private slots:
    void init()
    {
        recovery.reset();
        m_resent = 0;
        m_shellShowsLogin = true;
        UserProxy::setToken(QStringLiteral("OLD"));
        social::HeldSession::clear();
        connect(&recovery, &ShareRecovery::loginRequested, this, [this] {
            if (m_shellShowsLogin)
                recovery.loginOpened();
        });
    }
    void cleanup() { disconnect(&recovery, nullptr, this, nullptr); }

    void aTokenFromALaterLoginSendsAtOnce()
    {
        UserProxy::setToken(QStringLiteral("NEW"));
        QSignalSpy wanted(&recovery, &ShareRecovery::loginRequested);
        recovery.refused(QStringLiteral("OLD"), false, countResend());
        QCOMPARE(m_resent, 1);
        QCOMPARE(wanted.size(), 0);
        QCOMPARE(UserProxy::Token(), QStringLiteral("NEW"));
    }

    void theClientsHeldSessionGoesWithTheToken()
    {
        social::HeldSession::hold(model::GlobalSettings::FacebookAppID(), {QStringLiteral("OLD"), QStringLiteral("7")});
        recovery.refused(QStringLiteral("OLD"), false, countResend());
        // Else the login screen would take it again without asking.
        QVERIFY(!social::HeldSession::forApp(model::GlobalSettings::FacebookAppID()));
        QCOMPARE(UserProxy::Token(), std::nullopt);
    }

    void aLoginOnShowServesTheRefusedPosts()
    {
        // A form has shown its own login already.
        recovery.loginOpened();
        QSignalSpy wanted(&recovery, &ShareRecovery::loginRequested);
        recovery.refused(QStringLiteral("OLD"), false, countResend());
        recovery.refused(QStringLiteral("OLD"), false, countResend());
        QCOMPARE(wanted.size(), 0);
        QCOMPARE(recovery.waitingPosts(), 2);
        UserProxy::setToken(QStringLiteral("NEW"));
        recovery.loginClosed();
        QTRY_COMPARE(m_resent, 2);
        QCOMPARE(recovery.waitingPosts(), 0);
    }

    void theOutcomeCountsWhenTheLastLoginGoes()
    {
        recovery.refused(QStringLiteral("OLD"), false, countResend());
        recovery.loginOpened(); // a form's login on top of ours
        UserProxy::setToken(QStringLiteral("NEW"));
        recovery.loginClosed();
        QTest::qWait(0);
        QCOMPARE(m_resent, 0);
        recovery.loginClosed();
        QTRY_COMPARE(m_resent, 1);
    }

    void aLoginNobodyShowsCountsAsCancelled()
    {
        m_shellShowsLogin = false;
        recovery.refused(QStringLiteral("OLD"), false, countResend());
        QCOMPARE(recovery.notice(), ShareRecovery::cancelledNotice());
        QCOMPARE(recovery.waitingPosts(), 0);
    }

    void aLateRefusalAfterTheCancelIsNotSharedEither()
    {
        QSignalSpy wanted(&recovery, &ShareRecovery::loginRequested);
        QSignalSpy notices(&recovery, &ShareRecovery::noticeChanged);
        recovery.refused(QStringLiteral("OLD"), false, countResend());
        recovery.loginClosed();
        QTRY_COMPARE(recovery.notice(), ShareRecovery::cancelledNotice());
        recovery.dismissNotice();
        // The answer of a second post sent with the same token comes in after the cancel.
        recovery.refused(QStringLiteral("OLD"), false, countResend());
        QCOMPARE(wanted.size(), 1);
        QCOMPARE(recovery.notice(), ShareRecovery::cancelledNotice());
        QCOMPARE(notices.size(), 3);
        QCOMPARE(m_resent, 0);
    }
};

int main(int argc, char **argv)
{
    TestHome home;
    QCoreApplication app(argc, argv);
    TestShareRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharerecovery.moc"
