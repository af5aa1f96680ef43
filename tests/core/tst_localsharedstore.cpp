#include "localstore/LocalSharedStore.h"
#include "localstore/StoreLocation.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using platform::LocalSharedStore;
using platform::StoreLocation;

// The platform store on its own: where its files go and how entries come back.
class TestLocalSharedStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init()
    {
        qputenv("TARVELO_DATA_DIR", m_dir.filePath(QStringLiteral("stores")).toUtf8());
        LocalSharedStore::closeAll();
    }

    void fileNameStaysInsideTheFolder_data()
    {
        QTest::addColumn<QString>("storeName");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain name") << "Tarvelo2" << "Tarvelo2.sqlite";
        QTest::newRow("dash and underscore") << "my-app_2" << "my-app_2.sqlite";
        QTest::newRow("climbing out") << "../evil" << "%2E%2E%2Fevil.sqlite";
        QTest::newRow("absolute path") << "/etc/passwd" << "%2Fetc%2Fpasswd.sqlite";
        QTest::newRow("backslash and dot") << "a\\b.c" << "a%5Cb%2Ec.sqlite";
        QTest::newRow("percent is encoded too") << "%2E" << "%252E.sqlite";
        QTest::newRow("non-ASCII") << "Ü" << "%C3%9C.sqlite";
        QTest::newRow("empty name") << "" << "%.sqlite";
    }

    void fileNameStaysInsideTheFolder()
    {
        QFETCH(QString, storeName);
        QFETCH(QString, fileName);
        QCOMPARE(StoreLocation::fileNameFor(storeName), fileName);
        QCOMPARE(QFileInfo(StoreLocation::filePathFor(storeName)).absolutePath(),
                 QFileInfo(m_dir.filePath(QStringLiteral("stores/x"))).absolutePath());
    }

    void oneStorePerNameAndEntriesComeBack()
    {
        LocalSharedStore &store = LocalSharedStore::open(QStringLiteral("../up"));
        QCOMPARE(&LocalSharedStore::open(QStringLiteral("../up")), &store);
        auto value = std::make_shared<int>(7);
        store.set(QStringLiteral("A"), value, std::string("seven"));
        store.set(QStringLiteral("B"), std::make_shared<int>(8), std::string("eight"));
        QVERIFY(store.flush());
        QCOMPARE(std::any_cast<std::shared_ptr<int>>(store.value(QStringLiteral("A"))), value);
        store.set(QStringLiteral("B"), {}, std::nullopt);
        QVERIFY(store.flush());
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("up.sqlite"))));

        LocalSharedStore::closeAll();
        LocalSharedStore &again = LocalSharedStore::open(QStringLiteral("../up"));
        QVERIFY(!again.value(QStringLiteral("A")).has_value());
        QVERIFY(again.storedBytes(QStringLiteral("A")));
        QCOMPARE(*again.storedBytes(QStringLiteral("A")), std::string("seven"));
        QVERIFY(!again.storedBytes(QStringLiteral("B")));
        again.adopt(QStringLiteral("A"), value);
        QVERIFY(!again.storedBytes(QStringLiteral("A")));
        QVERIFY(again.value(QStringLiteral("A")).has_value());
    }
};

QTEST_GUILESS_MAIN(TestLocalSharedStore)
#include "tst_localsharedstore.moc"
