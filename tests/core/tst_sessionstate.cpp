#include "core/TestHome.h"
#include "model/proxy/CurrentProxy.h"
#include "model/proxy/UserProxy.h"

#include <QTest>

#include <cstdint>

using model::proxy::CurrentProxy;
using model::proxy::UserProxy;

class TestSessionState : public QObject
{
    Q_OBJECT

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

    void userValuesAreStoredWithoutGuards()
    {
        UserProxy::setToken(QStringLiteral(""));
        QVERIFY(UserProxy::Token().has_value());
        QVERIFY(UserProxy::Token()->isEmpty());
        UserProxy::setToken(QStringLiteral("abc"));
        QCOMPARE(*UserProxy::Token(), QStringLiteral("abc"));
        UserProxy::setToken(std::nullopt);
        QVERIFY(!UserProxy::Token().has_value());
        UserProxy::setAddToStream(false);
        UserProxy::setAddBirderStream(false);
        UserProxy::setRetainInfo(false);
        UserProxy::setLoggingIn(true);
        QVERIFY(!UserProxy::AddToStream() && !UserProxy::AddBirderStream() && !UserProxy::RetainInfo());
        QVERIFY(UserProxy::LoggingIn());
    }
};

// The offline store the preferences are read from lives in a home of the test's own.
int main(int argc, char **argv)
{
    TestHome home;
    QCoreApplication app(argc, argv);
    TestSessionState test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_sessionstate.moc"
