#include "localstore/LocalSharedStore.h"
#include "localstore/StoreFile.h"
#include "localstore/StoreLocation.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using platform::LocalSharedStore;
using platform::StoreFile;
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

    // Entries large enough to be written in pieces come back byte for byte, also when they
    // replace a large entry and sit beside small ones.
    void largeEntriesComeBackWhole()
    {
        std::string large(3 * StoreFile::IncrementalWriteBytes + 12345, '\0');
        for (std::size_t i = 0; i < large.size(); ++i)
            large[i] = static_cast<char>('a' + (i * 7919) % 26);
        std::string larger = large + large;
        LocalSharedStore &store = LocalSharedStore::open(QStringLiteral("large"));
        store.set(QStringLiteral("L"), std::make_shared<int>(1), large);
        store.set(QStringLiteral("S"), std::make_shared<int>(2), std::string("small"));
        QVERIFY(store.flush());
        store.set(QStringLiteral("L"), std::make_shared<int>(3), larger);
        QVERIFY(store.flush());
        LocalSharedStore::closeAll();
        LocalSharedStore &again = LocalSharedStore::open(QStringLiteral("large"));
        // The large one is named at opening and read at its first use only.
        QVERIFY(again.storedBytesDeferred(QStringLiteral("L")));
        QVERIFY(again.hasStoredBytes(QStringLiteral("L")));
        QVERIFY(!again.storedBytesDeferred(QStringLiteral("S")));
        QVERIFY(again.storedBytes(QStringLiteral("L")));
        QVERIFY(!again.storedBytesDeferred(QStringLiteral("L")));
        QVERIFY(*again.storedBytes(QStringLiteral("L")) == larger);
        QCOMPARE(*again.storedBytes(QStringLiteral("S")), std::string("small"));

        // Replaced without being read: the new value goes out, the old bytes never came in.
        LocalSharedStore::closeAll();
        LocalSharedStore &third = LocalSharedStore::open(QStringLiteral("large"));
        QVERIFY(third.storedBytesDeferred(QStringLiteral("L")));
        third.set(QStringLiteral("L"), std::make_shared<int>(4), large);
        QVERIFY(!third.hasStoredBytes(QStringLiteral("L")));
        QVERIFY(third.flush());
        LocalSharedStore::closeAll();
        QVERIFY(*LocalSharedStore::open(QStringLiteral("large")).storedBytes(QStringLiteral("L")) == large);
        LocalSharedStore::closeAll();
    }
};

QTEST_GUILESS_MAIN(TestLocalSharedStore)
#include "tst_localsharedstore.moc"
