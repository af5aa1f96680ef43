#include "core/TestHome.h"
#include "model/proxy/CurrentProxy.h"
#include "model/proxy/UserProxy.h"

#include <QTest>

#include <QDirIterator>
#include <QProcess>

#include <cstdint>
#include <cstdio>

using model::proxy::CurrentProxy;
using model::proxy::UserProxy;

class TestSessionState : public QObject
{
    Q_OBJECT

public:
    explicit TestSessionState(TestHome &home) : m_home(home) {}

private slots:
    // Runs first, before anything is assigned: what every start of the app sees.
    void initialValues()
    {
        QCOMPARE(CurrentProxy::CountryIndex(), 0);
        QCOMPARE(CurrentProxy::SiteIndex(), 0);
        QVERIFY(!UserProxy::Token().has_value());
        QVERIFY(UserProxy::RetainInfo());
        QVERIFY(UserProxy::AddToStream());
        QVERIFY(UserProxy::AddBirderStream());
        QVERIFY(!UserProxy::LoggingIn());
    }

    void indexGuards_data()
    {
        QTest::addColumn<bool>("site");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("assigned");
        QTest::addColumn<int>("expected");
        for (const bool site : {false, true}) {
            const char *which = site ? "site" : "country";
            QTest::addRow("%s: -1 keeps the previous index", which) << site << 4 << -1 << 4;
            QTest::addRow("%s: lowest int keeps the previous index", which) << site << 4 << int(INT32_MIN) << 4;
            QTest::addRow("%s: 0 sets 0", which) << site << 4 << 0 << 0;
            QTest::addRow("%s: a positive index replaces", which) << site << 0 << 12 << 12;
            QTest::addRow("%s: highest int is kept", which) << site << 0 << int(INT32_MAX) << int(INT32_MAX);
        }
    }

    void indexGuards()
    {
        QFETCH(bool, site);
        QFETCH(int, previous);
        QFETCH(int, assigned);
        QFETCH(int, expected);
        auto set = site ? &CurrentProxy::setSiteIndex : &CurrentProxy::setCountryIndex;
        auto get = site ? &CurrentProxy::SiteIndex : &CurrentProxy::CountryIndex;
        auto other = site ? &CurrentProxy::CountryIndex : &CurrentProxy::SiteIndex;
        set(previous);
        const int otherBefore = other();
        set(assigned);
        QCOMPARE(get(), expected);
        QCOMPARE(other(), otherBefore);
    }

    // Each preference written as the Settings switches write it, then the app started again
    // (a process of its own on the same device): every preference reads as it was left, none
    // taking another's value; the token and the login flag are for one run only.
    void nextRunSeesTheChoicesButNoToken_data()
    {
        QTest::addColumn<bool>("retainInfo");
        QTest::addColumn<bool>("userFeed");
        QTest::addColumn<bool>("pageFeed");
        QTest::newRow("all on") << true << true << true;
        QTest::newRow("keeping the information off only") << false << true << true;
        QTest::newRow("own feed off only") << true << false << true;
        QTest::newRow("page feed off only") << true << true << false;
        QTest::newRow("both feeds off, information kept") << true << false << false;
        QTest::newRow("all off") << false << false << false;
    }
    void nextRunSeesTheChoicesButNoToken()
    {
        QFETCH(bool, retainInfo);
        QFETCH(bool, userFeed);
        QFETCH(bool, pageFeed);
        // From the opposite of each, so that a value that was not written shows.
        UserProxy::setRetainInfo(!retainInfo);
        UserProxy::setAddToStream(!userFeed);
        UserProxy::setAddBirderStream(!pageFeed);
        QVERIFY(UserProxy::WriteChoices());
        UserProxy::setRetainInfo(retainInfo);
        UserProxy::setAddToStream(userFeed);
        UserProxy::setAddBirderStream(pageFeed);
        UserProxy::setToken(QStringLiteral("EAAB-run-token"));
        UserProxy::setLoggingIn(true);
        QVERIFY(UserProxy::WriteChoices());

        QCOMPARE(nextRun(), QStringLiteral("retainInfo=%1 addToStream=%2 addBirderStream=%3 token=none loggingIn=0")
                                .arg(int(retainInfo))
                                .arg(int(userFeed))
                                .arg(int(pageFeed)));
        // This run keeps what it was given, the empty token too.
        QCOMPARE(UserProxy::Token(), std::optional<QString>(QStringLiteral("EAAB-run-token")));
        UserProxy::setToken(QString());
        QCOMPARE(UserProxy::Token(), std::optional<QString>(QString()));
        QVERIFY(UserProxy::LoggingIn());
        UserProxy::setToken(std::nullopt);
        UserProxy::setLoggingIn(false);
    }

    // The token is a secret: no file of the device holds it, however the preferences around it
    // are written.
    void tokenNeverReachesTheDevice()
    {
        const QByteArray token = "EAAB-secret-4f9c27d1";
        UserProxy::setToken(QString::fromLatin1(token));
        UserProxy::setAddToStream(false);
        UserProxy::setAddBirderStream(true);
        UserProxy::setRetainInfo(false);
        QVERIFY(UserProxy::WriteChoices());
        QCOMPARE(nextRun().section(QLatin1Char(' '), 3, 3), QStringLiteral("token=none"));
        int files = 0;
        QDirIterator it(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++files;
            QVERIFY2(!TestHome::read(path).contains(token), qPrintable(path));
        }
        QVERIFY(files > 0); // the preferences were written somewhere
        UserProxy::setToken(std::nullopt);
        UserProxy::setAddToStream(true);
        UserProxy::setRetainInfo(true);
        QVERIFY(UserProxy::WriteChoices());
    }

private:
    // Starts the app's session state again in a process of its own, on the same device, and
    // gives what it reads there.
    static QString nextRun()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("read")});
        if (!child.waitForFinished(30000) || child.exitCode() != 0)
            return QStringLiteral("the next run failed: ") + QString::fromLocal8Bit(child.readAllStandardError());
        return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    }

    TestHome &m_home;
};

namespace {
// The next run: what the session state holds as it starts.
int readState(const QString &)
{
    const std::optional<QString> &token = UserProxy::Token();
    std::printf("retainInfo=%d addToStream=%d addBirderStream=%d token=%s loggingIn=%d\n", int(UserProxy::RetainInfo()),
                int(UserProxy::AddToStream()), int(UserProxy::AddBirderStream()),
                !token ? "none" : token->isEmpty() ? "empty" : "held", int(UserProxy::LoggingIn()));
    return 0;
}
} // namespace

int main(int argc, char **argv) { return TestHome::mainWithChildren<TestSessionState>(argc, argv, &readState); }
#include "tst_sessionstate.moc"
