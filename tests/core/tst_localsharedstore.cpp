/*
 * Runs the local store against real SQLite files in a temporary folder and checks what it returns,
 * and what the file holds, through a second connection. Replacing a tree follows a fixed order:
 * the site pieces are added and get ids, the list of pieces to keep is given, the index naming
 * them is set, and a flush puts list and index on the device together. Tests break that sequence
 * with a locked file, an unusable folder, a run that ends early and a read-only copy served by a
 * child process. Pieces are generated from numbers, so expected values can be rebuilt at any time.
 */
#include "core/TestHome.h"

#include "localstore/LocalSharedStore.h"
#include "localstore/StoreFile.h"
#include "localstore/StoreLocation.h"
#include "localstore/TreePieces.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

using platform::LocalSharedStore;
using platform::SitePiece;
using platform::StoreFile;
using platform::StoreLocation;
using platform::TreeIndex;

// Lets a TreeIndex travel inside a QVariant, which test table columns and QFETCH rely on. The
// macro specialises a Qt template and so has to stand outside any namespace.
Q_DECLARE_METATYPE(platform::TreeIndex)

namespace {

const QString PiecesStore = QStringLiteral("Pieces");
// The entry that holds the encoded index. In a version 1 file the same name holds the whole tree
// as one JSON array, so readers have to tell the two forms apart.
const QString IndexEntry = QStringLiteral("BirdData");

// Site n of tree t, every text telling both apart; a site of tree 9 has no comments array.
SitePiece sitePiece(int tree, int n, std::size_t commentsBytes = 40)
{
    SitePiece piece;
    piece.countryIndex = std::to_string(tree);
    // Tree 2, site 1 becomes "2001". The numbers stay distinct as long as n is below 1000.
    piece.siteIndex = std::to_string(tree * 1000 + n);
    if (tree == 9) {
        piece.head = "{\"index\":\"" + piece.siteIndex + "\",\"comments\":null}";
    } else {
        piece.head = "{\"index\":\"" + piece.siteIndex + "\",\"comments\":[]}";
        // The head ends in "[]}", so two from its end is the position of the closing bracket,
        // where the text of the comments would be put in. A site of tree 9 keeps the default
        // position and has empty comments.
        piece.commentsAt = piece.head.size() - 2;
        // The fill letter repeats after 26 steps, so the site's number is added to keep any two
        // pieces apart. Site 0 of tree 1 gets 40 times h and then 1000, 44 bytes in all.
        piece.comments.assign(commentsBytes, char('a' + (tree * 7 + n) % 26));
        piece.comments += piece.siteIndex;
    }
    // Odd sites have no findings, so reads must bring back an empty text in its right place among
    // filled ones.
    piece.findings = n % 2 ? std::string() : "site " + piece.siteIndex + " lacks a location\n";
    return piece;
}

// The result depends on the arguments alone, so a test can add pieces and later call this again
// for the expected values. The ids are not filled in, since the store hands them out.
std::vector<SitePiece> sitePieces(int tree, int from, int count)
{
    std::vector<SitePiece> pieces;
    for (int n = from; n < from + count; ++n)
        pieces.push_back(sitePiece(tree, n));
    return pieces;
}

// An index of one country naming the ids.
std::string indexOf(const std::vector<std::int64_t> &ids)
{
    // The same ids give the same bytes, so tests can compare the entry read from the file with a
    // freshly encoded index.
    TreeIndex index;
    index.countries.push_back({"{\"index\":\"1\",\"sites\":[]}", 21, ids});
    return index.encode();
}

// The first vector is taken by value, which leaves the caller's own untouched. Order and
// duplicates are kept, as ids and expected pieces are matched by position.
template <class T>
std::vector<T> joined(std::vector<T> a, const std::vector<T> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs a query on a store file through Qt's own SQLite driver, as another program would, and
// gives the first column of every row.
QStringList query(const QString &path, const QString &sql)
{
    QStringList values;
    {
        // The inner block destroys the database and query objects before the connection is
        // removed. Otherwise Qt would warn that the connection is still in use. If the file cannot
        // be opened or the query fails, the list comes back empty.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql))
                while (q.next())
                    values << q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    return values;
}

// Reads the file past the store's own object, so pieces that live only in memory do not show up.
// This is how tests tell the device's state from what the store can serve.
QStringList idsOnDevice(const QString &store)
{
    return query(StoreLocation::filePathFor(store), QStringLiteral("SELECT id FROM site_pieces ORDER BY id"));
}

// Ids are sorted as numbers before they become text, to match the order SQLite gives. Sorted as
// text, 10 would come before 9.
QStringList asText(std::vector<std::int64_t> ids)
{
    std::sort(ids.begin(), ids.end());
    QStringList text;
    for (const std::int64_t id : ids)
        text << QString::number(id);
    return text;
}

// Whether the text has the room behind it that the reads promise, zeroed.
bool padded(const std::string &text)
{
    // The capacity comes first because the loop reads SpareBytes characters starting at size(),
    // beyond the text itself. The string must be the one the read returned, as a copy need not
    // take the spare capacity with it.
    if (text.capacity() < text.size() + StoreFile::SpareBytes)
        return false;
    for (std::size_t i = 0; i < StoreFile::SpareBytes; ++i)
        if (text.data()[text.size() + i] != '\0')
            return false;
    return true;
}

// What the reads give for these pieces, against what was added; empty when all agree.
QString mismatch(LocalSharedStore &store, const std::vector<std::int64_t> &ids, const std::vector<SitePiece> &expected)
{
    // Results are matched to ids by position, so expected must have at least as many pieces as
    // there are ids. Heads and findings are read in one batch each, comments one site at a time.
    const auto heads = store.readSiteHeads(ids);
    const auto findings = store.readFindings(ids);
    if (!heads || !findings)
        return QStringLiteral("a read failed");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const SitePiece &got = (*heads)[i];
        const SitePiece &want = expected[i];
        const auto comments = store.readSiteComments(ids[i]);
        // A head read must leave comments and findings empty, as those come from their own calls.
        // A text that turned up here would mean that the large parts are loaded along with the
        // heads.
        if (got.id != ids[i] || got.countryIndex != want.countryIndex || got.siteIndex != want.siteIndex
            || got.head != want.head || got.commentsAt != want.commentsAt || !got.comments.empty() || !got.findings.empty())
            return QStringLiteral("head %1 differs").arg(i);
        if (!comments || *comments != want.comments || (*findings)[i] != want.findings)
            return QStringLiteral("comments or findings %1 differ").arg(i);
        if (!padded(got.head) || !padded(*comments))
            return QStringLiteral("no room behind the texts of %1").arg(i);
    }
    return {};
}

// The second process of the read-only test, in a folder it may read but not write: serves the
// stored tree's pieces, keeps new ones in memory, and prints what it saw.
int runChild(const QString &mode)
{
    // Each way to fail has its own exit code: 2 for an unknown mode, 3 for an unreadable index, 4
    // for new pieces that did not stay in memory. The parent requires 0.
    if (mode != QLatin1String("read-only"))
        return 2;
    LocalSharedStore &store = LocalSharedStore::open(PiecesStore);
    const std::string *bytes = store.storedBytes(IndexEntry);
    const auto index = bytes ? TreeIndex::decode(*bytes) : std::nullopt;
    if (!index)
        return 3;
    const std::vector<std::int64_t> stored = index->countries.front().sites;
    const auto added = store.addSitePieces(sitePieces(2, 0, 2));
    // Ids below zero mark pieces that are held in memory, ids above zero those written to the
    // file. In a folder without write access, both new ones must be negative.
    if (!added || added->size() != 2 || (*added)[0] >= 0 || (*added)[1] >= 0)
        return 4;
    // Stored and new pieces alternate in one request, so the store has to merge two sources and
    // still answer in the order asked: 1001, 2000, 1000, 2001.
    const auto mixed = store.readSiteHeads({stored[1], (*added)[0], stored[0], (*added)[1]});
    std::printf("mixed:");
    // When the read fails, the loop runs over an empty vector and the line ends after "mixed:",
    // which the parent's comparison then shows.
    for (const SitePiece &piece : mixed ? *mixed : std::vector<SitePiece>())
        std::printf(" %s", piece.siteIndex.c_str());
    store.keepOnlyPieces(*added);
    store.set(IndexEntry, {}, indexOf(*added));
    std::printf("\nflushed: %d\n", store.flush() ? 1 : 0);
    // Looked at after the flush, which cannot succeed here: the new tree must still be readable
    // from memory.
    std::printf("new tree: %s\n", qPrintable(mismatch(store, *added, sitePieces(2, 0, 2)).isEmpty() ? QStringLiteral("whole") : QStringLiteral("broken")));
    std::fflush(stdout);
    return 0;
}

} // namespace

// The platform store on its own: where its files go, how entries come back, and the country
// tree kept in pieces.
class TestLocalSharedStore : public QObject
{
    Q_OBJECT

public:
    explicit TestLocalSharedStore(TestHome &home) : m_home(home) {}

private:
    TestHome &m_home;
    // One folder serves all tests of the run and goes away with this object. Tests that use store
    // names of their own are not cleaned up by init().
    QTemporaryDir m_dir;

private slots:
    // Qt Test calls this before each test function and each table row. It undoes what an earlier
    // test may have left behind, including one that stopped halfway at a failed check.
    void init()
    {
        // Set anew each time, because one test points the variable at a place where no folder can
        // be made.
        qputenv("TARVELO_DATA_DIR", m_dir.filePath(QStringLiteral("stores")).toUtf8());
        // Open stores are kept by name, so without this a test would be given the object of an
        // earlier one, with its entries. It also has to come before the files are deleted, while
        // nothing uses them any more.
        LocalSharedStore::closeAll();
        LocalSharedStore::setLockTimeout(5000);
        QFile::remove(StoreLocation::filePathFor(PiecesStore));
        // SQLite's -wal and -shm files belong to the database file beside them and have to go with
        // it. Otherwise a new file of the same name would find the old one's leftovers.
        QFile::remove(StoreLocation::filePathFor(PiecesStore) + QStringLiteral("-wal"));
        QFile::remove(StoreLocation::filePathFor(PiecesStore) + QStringLiteral("-shm"));
    }

    void fileNameStaysInsideTheFolder_data()
    {
        // Letters, digits, dash and underscore stay, and other bytes of the UTF-8 name become %
        // and two hex digits. Ü is the bytes C3 9C and gives %C3%9C.
        QTest::addColumn<QString>("storeName");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain name") << "Tarvelo2" << "Tarvelo2.sqlite";
        QTest::newRow("dash and underscore") << "my-app_2" << "my-app_2.sqlite";
        QTest::newRow("climbing out") << "../evil" << "%2E%2E%2Fevil.sqlite";
        QTest::newRow("absolute path") << "/etc/passwd" << "%2Fetc%2Fpasswd.sqlite";
        QTest::newRow("backslash and dot") << "a\\b.c" << "a%5Cb%2Ec.sqlite";
        // Encoding the percent sign keeps names apart: "%2E" gives %252E, while a name that is
        // just a dot would give %2E.
        QTest::newRow("percent is encoded too") << "%2E" << "%252E.sqlite";
        QTest::newRow("non-ASCII") << "Ü" << "%C3%9C.sqlite";
        // A lone percent sign cannot clash with another name, since in an encoded name two hex
        // digits follow each percent sign.
        QTest::newRow("empty name") << "" << "%.sqlite";
    }

    void fileNameStaysInsideTheFolder()
    {
        QFETCH(QString, storeName);
        QFETCH(QString, fileName);
        QCOMPARE(StoreLocation::fileNameFor(storeName), fileName);
        // The folder is compared with that of a made-up file x directly under stores, so a slash
        // or dots surviving in the name would show as a different folder.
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
        // The cast names exactly the type that was put in, and the comparison is between pointers:
        // the store gives back the same object, not one rebuilt from the bytes.
        QCOMPARE(std::any_cast<std::shared_ptr<int>>(store.value(QStringLiteral("A"))), value);
        // Setting an entry with neither value nor bytes removes it, as the check for B after
        // reopening shows.
        store.set(QStringLiteral("B"), {}, std::nullopt);
        QVERIFY(store.flush());
        // Taken literally, the name "../up" would have put the file one folder above stores, which
        // is where this looks.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("up.sqlite"))));

        LocalSharedStore::closeAll();
        LocalSharedStore &again = LocalSharedStore::open(QStringLiteral("../up"));
        // After reopening only the bytes are known. The object exists again once someone decodes
        // the bytes and hands the result over with adopt(), and from then on the store lets go of
        // the bytes.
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
        // 7919 leaves 15 when divided by 26, so the letters run a, p, e, t and so on through all
        // 26 before repeating. Blocks written at a wrong offset would break the pattern unless
        // they moved by a multiple of 26.
        for (std::size_t i = 0; i < large.size(); ++i)
            large[i] = static_cast<char>('a' + (i * 7919) % 26);
        std::string larger = large + large;
        LocalSharedStore &store = LocalSharedStore::open(QStringLiteral("large"));
        store.set(QStringLiteral("L"), std::make_shared<int>(1), large);
        store.set(QStringLiteral("S"), std::make_shared<int>(2), std::string("small"));
        QVERIFY(store.flush());
        // The replacement is twice as long as the entry already on the device, so the old row's
        // size cannot be reused.
        store.set(QStringLiteral("L"), std::make_shared<int>(3), larger);
        QVERIFY(store.flush());
        LocalSharedStore::closeAll();
        LocalSharedStore &again = LocalSharedStore::open(QStringLiteral("large"));
        // The large one is named at opening and read at its first use only.
        QVERIFY(again.storedBytesDeferred(QStringLiteral("L")));
        QVERIFY(again.hasStoredBytes(QStringLiteral("L")));
        QVERIFY(!again.storedBytesDeferred(QStringLiteral("S")));
        // This call does the reading, and that is why the same question about deferral is answered
        // differently before and after it.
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

    void treeIndexComesBackAsWritten_data()
    {
        QTest::addColumn<TreeIndex>("index");
        QTest::newRow("no countries") << TreeIndex();
        TreeIndex run;
        run.countries.push_back({R"({"sites":[]})", 10, {1, 2, 3, 4, 5}});
        QTest::newRow("one country, its ids in a run") << run;
        TreeIndex mixed;
        // The npos position marks a country without a sites array. The next one has an array that
        // is empty, and the two must stay different after decoding.
        mixed.countries.push_back({"{\"sites\":null}", std::string::npos, {}});
        mixed.countries.push_back({"{\"sites\":[]}", 10, {}});
        // The head contains a newline followed by other text, and characters that look like one of
        // the index's own lines. Decoding can only succeed if the head is taken by its written
        // length and not up to the next newline.
        mixed.countries.push_back({"{\"n\":\"a\\n3 - 1\n\",\"sites\":[]}", 24, {7, 9, 10, 11, 3, -5, -4, -3, -1, 0, 9}});
        QTest::newRow("broken runs, ids going back and again, heads holding newlines and digits") << mixed;
        TreeIndex ends;
        constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
        constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
        // The first run ends at the largest 64-bit number and the second starts at the smallest.
        // Looking for a run by adding one to the last id would overflow between them.
        ends.countries.push_back({"", 0, {max - 1, max, min, min + 1}});
        QTest::newRow("ids at the ends of the range, an empty head") << ends;
    }

    void treeIndexComesBackAsWritten()
    {
        QFETCH(TreeIndex, index);
        const std::string bytes = index.encode();
        // Never taken for a tree in one piece, which is a JSON array.
        QVERIFY(bytes.front() != '[');
        QVERIFY(TreeIndex::looksLikeIndex(bytes));
        const auto decoded = TreeIndex::decode(bytes);
        QVERIFY(decoded);
        QVERIFY(*decoded == index);
    }

    // Consecutive ids are written as a start and a count of further ids. Each country then needs
    // its 12-byte head, a line of three numbers and a run such as 90001+9999, about 380 bytes for
    // all ten. Written one by one, the 100000 ids would take several hundred thousand.
    void treeIndexOfPiecesAddedInOrderIsSmall()
    {
        TreeIndex index;
        for (int country = 0; country < 10; ++country) {
            index.countries.push_back({"{\"sites\":[]}", 10, {}});
            for (int site = 0; site < 10000; ++site)
                index.countries.back().sites.push_back(country * 10000 + site + 1);
        }
        QVERIFY(index.encode().size() < 400);
    }

    void malformedTreeIndexIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray head = "{\"sites\":[]}";
        // The format is a line with name and version, then the number of countries. Each country
        // has a line with head length, sites position and number of ids, then the head, then the
        // ids. In "5+1 9" the run 5+1 stands for 5 and 6, so three ids are named.
        auto index = [&](const QByteArray &country) { return "tarvelo-tree-index 1\n1\n" + country; };
        // The unchanged sample has to decode. Without this check the rows below could be refused
        // for a mistake in the sample and not for the fault they are named after.
        QVERIFY(TreeIndex::decode(index("12 10 3\n" + head + "\n5+1 9\n").toStdString()));

        QTest::newRow("no bytes") << QByteArray();
        QTest::newRow("a tree in one piece") << QByteArray("[{\"sites\":[]}]");
        QTest::newRow("another version") << ("tarvelo-tree-index 2\n1\n12 10 3\n" + head + "\n5+1 9\n");
        QTest::newRow("bytes left over") << index("12 10 3\n" + head + "\n5+1 9\n\n");
        QTest::newRow("more countries than written") << ("tarvelo-tree-index 1\n2\n12 10 3\n" + head + "\n5+1 9\n");
        // A length of 13 takes the newline into the head, so the newline expected after it is
        // missing.
        QTest::newRow("head shorter than its length") << index("13 10 3\n" + head + "\n5+1 9\n");
        QTest::newRow("sites past the head") << index("12 13 3\n" + head + "\n5+1 9\n");
        // The dash says that the head has no sites array, which contradicts the three ids that
        // follow.
        QTest::newRow("sites without a sites array") << index("12 - 3\n" + head + "\n5+1 9\n");
        QTest::newRow("fewer ids than counted") << index("12 10 4\n" + head + "\n5+1 9\n");
        QTest::newRow("more ids than counted") << index("12 10 2\n" + head + "\n5+1 9\n");
        // 5+3 stands for 5, 6, 7 and 8, one more than the three counted.
        QTest::newRow("a run past the count") << index("12 10 3\n" + head + "\n5+3\n");
        // The ids 5, 6 and 9 would agree with the count, so it is only the run of zero further ids
        // that is refused. A single id has one spelling, without a plus.
        QTest::newRow("a run of nothing") << index("12 10 3\n" + head + "\n5+0 6 9\n");
        QTest::newRow("a run going down") << index("12 10 3\n" + head + "\n5+-1 6 9\n");
        // The start is the largest signed 64-bit number, so the run's second id cannot be
        // represented.
        QTest::newRow("a run past the largest id") << index("0 0 2\n\n9223372036854775807+1\n");
        QTest::newRow("an id past the largest") << index("0 0 1\n\n9223372036854775808\n");
        QTest::newRow("a number with a plus sign") << index("12 10 3\n" + head + "\n+5+1 9\n");
        QTest::newRow("a negative head length") << index("-12 10 3\n" + head + "\n5+1 9\n");
        QTest::newRow("two spaces between ids") << index("12 10 3\n" + head + "\n5+1  9\n");
        // The count has to be measured against the bytes at hand before space is set aside for it,
        // or a few bytes could ask for an enormous allocation.
        QTest::newRow("a country count beyond the bytes") << QByteArray("tarvelo-tree-index 1\n99999999999\n0 - 0\n\n\n");
        // Count and run agree at 16777217, one more than 2 to the power of 24. A run names any
        // number of ids in a few bytes, so the length of the text does not bound them and a limit
        // of its own is needed.
        QTest::newRow("more sites than an index may name") << index("0 0 16777217\n\n1+16777216\n");
    }

    void malformedTreeIndexIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!TreeIndex::decode(bytes.toStdString()));
    }

    void everyCutOfATreeIndexIsRefused()
    {
        TreeIndex index;
        index.countries.push_back({"{\"sites\":[]}", 10, {3, 4, 5, 9}});
        // The index ends with a country without ids, so its last bytes are almost only line ends.
        // Even the cut that drops just the final newline must be refused.
        index.countries.push_back({"{\"sites\":null}", std::string::npos, {}});
        const std::string bytes = index.encode();
        for (std::size_t size = 0; size < bytes.size(); ++size)
            QVERIFY2(!TreeIndex::decode(bytes.substr(0, size)), qPrintable(QString::number(size)));
        QVERIFY(TreeIndex::decode(bytes));
    }

    void piecesComeBackInTheOrderAsked()
    {
        LocalSharedStore &store = LocalSharedStore::open(PiecesStore);
        std::vector<SitePiece> added = sitePieces(1, 0, 3);
        added.push_back(sitePiece(1, 3, 3 * StoreFile::IncrementalWriteBytes)); // written in place
        added.push_back(sitePiece(9, 4)); // no comments array
        const auto first = store.addSitePieces(added);
        const auto second = store.addSitePieces(sitePieces(1, 5, 2));
        QVERIFY(first && second);
        QCOMPARE(first->size(), std::size_t(5));
        QCOMPARE(second->size(), std::size_t(2));
        // Positions 0 to 4 come from the first batch, 5 and 6 from the second. The pieces appended
        // to added below keep both vectors in step.
        const std::vector<std::int64_t> ids = joined(*first, *second);
        QVERIFY(ids.front() > 0);
        // Looks for a neighbouring pair where the first id is greater than or equal to the second.
        // Finding none means that ids rise strictly, across batches too, and that none occurs
        // twice.
        QVERIFY(std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end());
        added.push_back(sitePiece(1, 5));
        added.push_back(sitePiece(1, 6));

        // Out of order and one of them twice.
        const std::vector<std::int64_t> asked = {ids[6], ids[3], ids[0], ids[3], ids[4]};
        const std::vector<SitePiece> expected = {added[6], added[3], added[0], added[3], added[4]};
        QCOMPARE(mismatch(store, asked, expected), QString());
        QVERIFY(store.readSiteHeads({}) && store.readSiteHeads({})->empty());
        // One missing piece fails the read.
        QVERIFY(!store.readSiteHeads({ids[0], ids.back() + 1}));
        QVERIFY(!store.readFindings({ids.back() + 1, ids[0]}));
        QVERIFY(!store.readSiteComments(ids.back() + 1));

        SitePiece outside = sitePiece(1, 0);
        // The comments position lies beyond the end of the head. The batch fails as a whole: the
        // valid piece before it is not stored either, which the comparison of ids on the device
        // confirms at the end.
        outside.commentsAt = outside.head.size() + 1;
        QVERIFY(!store.addSitePieces({sitePiece(1, 7), outside}));

        LocalSharedStore::closeAll();
        QCOMPARE(mismatch(LocalSharedStore::open(PiecesStore), asked, expected), QString());
        QCOMPARE(idsOnDevice(PiecesStore), asText(ids));
    }

    void keepOnlyPiecesRemovesTheRestWithTheIndex()
    {
        LocalSharedStore &store = LocalSharedStore::open(PiecesStore);
        const std::vector<std::int64_t> oldTree = *store.addSitePieces(sitePieces(1, 0, 3));
        // The list only records what should stay. Pieces are removed by the flush that also writes
        // the index, so the device does not hold an index whose pieces are gone.
        store.keepOnlyPieces(oldTree);
        store.set(IndexEntry, {}, indexOf(oldTree));
        QVERIFY(store.flush());

        // The next tree arrives in two batches; a piece of the one after it comes in once the
        // list is made, and is no part of this write.
        const std::vector<std::int64_t> newTree = joined(*store.addSitePieces(sitePieces(2, 0, 2)),
                                                         *store.addSitePieces(sitePieces(2, 2, 2)));
        store.keepOnlyPieces(newTree);
        store.set(IndexEntry, {}, indexOf(newTree));
        const std::vector<std::int64_t> later = *store.addSitePieces(sitePieces(3, 0, 1));
        const QString file = StoreLocation::filePathFor(PiecesStore);

        {
            // Another program holds the write lock: the write fails and the device keeps the
            // old index with all its pieces.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            // An exclusive transaction on a second connection keeps the store from writing. The
            // short lock timeout after it makes the flush give up soon instead of waiting out the
            // usual 5000.
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE")));
            LocalSharedStore::setLockTimeout(50);
            // Has to be announced before the flush. The expected warning is then kept out of the
            // log, and the test fails if it does not come.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not write the offline store .* the previous copy is kept")));
            QVERIFY(!store.flush());
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        LocalSharedStore::setLockTimeout(5000);
        // All three groups are in the file although the flush failed, because adding pieces writes
        // them at once, ahead of their index. The index still names the old tree, so those pieces
        // had to stay.
        QCOMPARE(idsOnDevice(PiecesStore), asText(joined(joined(oldTree, newTree), later)));
        QCOMPARE(TestHome::storedEntry(file, IndexEntry), QByteArray::fromStdString(indexOf(oldTree)));
        QCOMPARE(mismatch(store, oldTree, sitePieces(1, 0, 3)), QString());

        // The next flush carries the list again.
        QVERIFY(store.flush());
        // The piece added after the list was made is not in it, yet it stays. The list removes
        // only pieces that were there when it was given.
        QCOMPARE(idsOnDevice(PiecesStore), asText(joined(newTree, later)));
        QCOMPARE(TestHome::storedEntry(file, IndexEntry), QByteArray::fromStdString(indexOf(newTree)));
        QCOMPARE(mismatch(store, newTree, sitePieces(2, 0, 4)), QString());
        QCOMPARE(mismatch(store, later, sitePieces(3, 0, 1)), QString());
        QVERIFY(!store.readSiteHeads({oldTree.front()}));
    }

    void piecesOfAnInterruptedRunGoWithTheNextIndex()
    {
        std::vector<std::int64_t> stored;
        {
            LocalSharedStore &store = LocalSharedStore::open(PiecesStore);
            stored = *store.addSitePieces(sitePieces(1, 0, 2));
            store.keepOnlyPieces(stored);
            store.set(IndexEntry, {}, indexOf(stored));
            QVERIFY(store.flush());
            // The run ends before the index of its next tree.
            QVERIFY(store.addSitePieces(sitePieces(2, 0, 3)));
        }
        LocalSharedStore::closeAll();
        LocalSharedStore &store = LocalSharedStore::open(PiecesStore);
        // Two pieces of the finished tree and three that no index names. Opening the store does
        // not clear them away; that is left to the next flush with a list.
        QCOMPARE(idsOnDevice(PiecesStore).size(), 5);
        const auto index = TreeIndex::decode(*store.storedBytes(IndexEntry));
        QVERIFY(index);
        QCOMPARE(index->countries.front().sites, stored);
        QCOMPARE(mismatch(store, stored, sitePieces(1, 0, 2)), QString());

        // Kept before this run added anything: what the file held is all the list could know of.
        store.keepOnlyPieces(stored);
        store.set(IndexEntry, {}, indexOf(stored));
        QVERIFY(store.flush());
        QCOMPARE(idsOnDevice(PiecesStore), asText(stored));
        const std::vector<std::int64_t> next = *store.addSitePieces(sitePieces(3, 0, 2));
        // New ids lie above the kept ones, so an id that the stored index names is not given to
        // another piece.
        QVERIFY(next.front() > stored.back());
        store.keepOnlyPieces(next);
        store.set(IndexEntry, {}, indexOf(next));
        QVERIFY(store.flush());
        QCOMPARE(idsOnDevice(PiecesStore), asText(next));
    }

    void versionOneFileIsUpgradedWithItsEntries()
    {
        const QString file = StoreLocation::filePathFor(QStringLiteral("Old"));
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile::remove(file);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            // This is the version 1 layout: one table of entries, no table for pieces, and the
            // number 1 in user_version, by which the store can tell what it has opened.
            for (const char *sql : {"CREATE TABLE entries (name TEXT PRIMARY KEY NOT NULL, bytes TEXT NOT NULL)",
                                    "INSERT INTO entries VALUES ('BirdData', '[{\"index\":\"1\"}]')",
                                    "INSERT INTO entries VALUES ('StoreData', '[]')", "PRAGMA user_version = 1"})
                QVERIFY2(QSqlQuery(db).exec(QString::fromUtf8(sql)), sql);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("old"));

        LocalSharedStore &store = LocalSharedStore::open(QStringLiteral("Old"));
        QVERIFY(store.storedBytes(IndexEntry));
        QCOMPARE(*store.storedBytes(IndexEntry), std::string("[{\"index\":\"1\"}]"));
        QCOMPARE(*store.storedBytes(QStringLiteral("StoreData")), std::string("[]"));
        QCOMPARE(query(file, QStringLiteral("PRAGMA user_version")), QStringList{QString::number(StoreFile::SchemaVersion)});
        // Adding pieces works only if the upgrade created their table, so this tests more than the
        // version number does.
        const auto ids = store.addSitePieces(sitePieces(1, 0, 2));
        QVERIFY(ids && ids->front() > 0);
        QCOMPARE(mismatch(store, *ids, sitePieces(1, 0, 2)), QString());
        // The upgrade has to take place in the file itself. A file set aside under this name would
        // mean that the old store had been given up as unreadable.
        QVERIFY(QDir(QFileInfo(file).absolutePath()).entryList({QStringLiteral("Old.sqlite.unreadable-*")}).isEmpty());
    }

    void unopenableStoreKeepsPiecesInMemory()
    {
        // A file stands where the store's folder would go.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        QVERIFY(TestHome::write(blocker, "not a folder"));
        // The path leads through a plain file, so the folder cannot be created, whatever rights
        // the user has. The store still has to work, from memory alone.
        qputenv("TARVELO_DATA_DIR", (blocker + QStringLiteral("/stores")).toUtf8());
        LocalSharedStore &store = LocalSharedStore::open(PiecesStore);

        const std::vector<std::int64_t> oldTree = *store.addSitePieces(sitePieces(1, 0, 3));
        QVERIFY(std::all_of(oldTree.begin(), oldTree.end(), [](std::int64_t id) { return id < 0; }));
        store.keepOnlyPieces(oldTree);
        store.set(IndexEntry, {}, indexOf(oldTree));
        QVERIFY(!store.flush());
        QCOMPARE(mismatch(store, oldTree, sitePieces(1, 0, 3)), QString());

        const std::vector<std::int64_t> newTree = *store.addSitePieces(sitePieces(2, 0, 2));
        // Ids in memory count downwards, so the last one of the old tree is its lowest. Being
        // below it, the new ids cannot collide with any of the old.
        QVERIFY(std::all_of(newTree.begin(), newTree.end(), [&](std::int64_t id) { return id < oldTree.back(); }));
        // Both trees read while the new one is on its way.
        QCOMPARE(mismatch(store, joined(oldTree, newTree), joined(sitePieces(1, 0, 3), sitePieces(2, 0, 2))), QString());

        store.keepOnlyPieces(newTree);
        store.set(IndexEntry, {}, indexOf(newTree));
        const std::vector<std::int64_t> later = *store.addSitePieces(sitePieces(3, 0, 1));
        // The flush fails, and yet the list takes effect on pieces in memory. This differs from a
        // locked file, where the old pieces stay because the index on the device still names them.
        QVERIFY(!store.flush());
        QCOMPARE(mismatch(store, newTree, sitePieces(2, 0, 2)), QString());
        QCOMPARE(mismatch(store, later, sitePieces(3, 0, 1)), QString());
        // The old tree is named by nothing any more: memory lets go of it.
        QVERIFY(!store.readSiteHeads({oldTree.front()}));
        QVERIFY(!store.readSiteComments(oldTree.back()));
    }

    void piecesKeptInMemoryReachTheDeviceWithTheirIndex()
    {
        LocalSharedStore &store = LocalSharedStore::open(PiecesStore);
        const std::vector<std::int64_t> oldTree = *store.addSitePieces(sitePieces(1, 0, 2));
        store.keepOnlyPieces(oldTree);
        store.set(IndexEntry, {}, indexOf(oldTree));
        QVERIFY(store.flush());

        std::vector<SitePiece> pieces = sitePieces(2, 0, 2);
        // A piece above the incremental size goes through memory as well, so the later flush has
        // to write both small and large ones.
        pieces.push_back(sitePiece(2, 2, 2 * StoreFile::IncrementalWriteBytes));
        std::vector<std::int64_t> newTree;
        {
            // Another program holds the write lock while the tree arrives.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            db.setDatabaseName(StoreLocation::filePathFor(PiecesStore));
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE")));
            LocalSharedStore::setLockTimeout(50);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not add to the offline store .* in memory")));
            // The add must not fail because of the lock: it returns ids below zero and keeps the
            // pieces in memory after a warning.
            newTree = *store.addSitePieces(pieces);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        LocalSharedStore::setLockTimeout(5000);
        QVERIFY(std::all_of(newTree.begin(), newTree.end(), [](std::int64_t id) { return id < 0; }));
        QCOMPARE(mismatch(store, newTree, pieces), QString());

        store.keepOnlyPieces(newTree);
        store.set(IndexEntry, {}, indexOf(newTree));
        QVERIFY(store.flush());
        // The pieces are stored under the negative ids they had in memory. The index already names
        // those ids and can be written as it is.
        QCOMPARE(idsOnDevice(PiecesStore), asText(newTree));

        LocalSharedStore::closeAll();
        LocalSharedStore &again = LocalSharedStore::open(PiecesStore);
        const auto index = TreeIndex::decode(*again.storedBytes(IndexEntry));
        QVERIFY(index);
        QCOMPARE(index->countries.front().sites, newTree);
        QCOMPARE(mismatch(again, newTree, pieces), QString());
    }

    void readOnlyStoreServesStoredPiecesAndKeepsNewOnesInMemory()
    {
        std::vector<std::int64_t> stored;
        {
            LocalSharedStore &store = LocalSharedStore::open(PiecesStore);
            stored = *store.addSitePieces(sitePieces(1, 0, 2));
            store.keepOnlyPieces(stored);
            store.set(IndexEntry, {}, indexOf(stored));
            QVERIFY(store.flush());
        }
        // Closed before the file is copied, because the copy takes only the main file and would
        // miss anything still in a -wal file beside it.
        LocalSharedStore::closeAll();
        // The same file in a folder the next run may read but not write.
        QTemporaryDir outer;
        const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        // A temporary folder is open to its owner alone. Others need read and execute rights to
        // reach the folder inside it, and the owner keeps write access to create that one.
        QFile::setPermissions(outer.path(), readOnly | QFile::WriteOwner);
        const QString folder = outer.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(folder));
        const QString copy = folder + QLatin1Char('/') + StoreLocation::fileNameFor(PiecesStore);
        QVERIFY(QFile::copy(StoreLocation::filePathFor(PiecesStore), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        // Write access goes last, once the copy is in place. SQLite also needs to create files
        // beside the database, so the folder's rights count as well as the file's.
        QFile::setPermissions(folder, readOnly);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVELO_DATA_DIR"), folder);
        child.setProcessEnvironment(env);
        // Root is not bound by permission bits, so the child has to run without such rights for
        // the folder to be read-only to it.
        const auto [program, args] = TestHome::unprivileged(QCoreApplication::applicationFilePath(),
                                                            {QStringLiteral("--child"), QStringLiteral("read-only")});
        child.start(program, args);
        QVERIFY(child.waitForFinished(30000));
        // Given back before the first check that could leave the function, as the temporary folder
        // cannot be emptied without it.
        QFile::setPermissions(folder, readOnly | QFile::WriteOwner);
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(child.exitCode() == 0, err.constData());
        // The three lines show that stored and new pieces mix in the order asked, that the flush
        // reported failure, and that the new tree could still be read afterwards.
        QCOMPARE(child.readAllStandardOutput(), QByteArray("mixed: 1001 2000 1000 2001\nflushed: 0\nnew tree: whole\n"));
        QVERIFY2(err.contains("cannot be written"), err.constData());
        // The child's list left out the stored pieces, but nothing of that may reach the file:
        // both are still there.
        QCOMPARE(query(copy, QStringLiteral("SELECT id FROM site_pieces ORDER BY id")), asText(stored));
    }
};

// The same program plays both parts: started with --child and a mode it runs runChild, and
// otherwise the tests.
int main(int argc, char **argv) { return TestHome::mainWithChildren<TestLocalSharedStore>(argc, argv, &runChild); }
#include "tst_localsharedstore.moc"
