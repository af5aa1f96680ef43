// Kills a writing copy of this program with SIGKILL at random moments and checks after each
// kill that the store opens and holds exactly the tree before the interrupted write or the
// one it was writing: never a mix, never nothing. Rounds alternate between a tree written as
// one entry and a tree written in pieces (site pieces added in batches, then the index that
// names them); the writer of pieces reports each step, and the kill is aimed at a step picked
// at random, so it lands in every one of them whatever the machine's speed. The search index
// over the pieces must agree with them after every kill. A few rounds by
// default; set TARVELO_CRASH_ROUNDS for more (bench/store_crash.sh runs 200).
#include "core/TestHome.h"

#include "localstore/LocalSharedStore.h"
#include "localstore/StoreFile.h"
#include "localstore/StoreLocation.h"
#include "localstore/TreePieces.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <cstdio>
#include <memory>
#include <optional>

using platform::LocalSharedStore;
using platform::SitePiece;
using platform::TreeIndex;

namespace {

const QString StoreName = QStringLiteral("CrashStore");
const QString Entry = QStringLiteral("BirdData");
const QString TagEntry = QStringLiteral("BirdDataTag");

// A tree in pieces: this many countries of this many sites, added in batches of this size.
constexpr int CountryCount = 2;
constexpr int SitesPerCountry = 6;
constexpr int Batch = 4;
constexpr int PiecesPerTree = CountryCount * SitesPerCountry;

// Tree number k as the device holds it: a header and a body whose every byte depends on k,
// so that pieces of two trees never pass for one.
std::string tree(int k)
{
    std::string bytes = "tree " + std::to_string(k) + "|";
    bytes.append(std::size_t(1) << 20, char('a' + k % 26));
    bytes.append(std::to_string(k * 7919));
    return bytes;
}

std::string tag(int k) { return "tag " + std::to_string(k); }

// The tree number the bytes are, or nothing when they are no whole tree.
std::optional<int> treeNumber(const std::string &bytes)
{
    if (bytes.rfind("tree ", 0) != 0)
        return std::nullopt;
    const int k = std::atoi(bytes.c_str() + 5);
    if (bytes != tree(k))
        return std::nullopt;
    return k;
}

std::string countryHead(int k, int country)
{
    return "{\"tree\":" + std::to_string(k) + ",\"country\":" + std::to_string(country) + ",\"sites\":[]}";
}

// Site n of tree k; one site per tree is large enough to be written in place.
SitePiece sitePiece(int k, int n)
{
    SitePiece piece;
    piece.countryIndex = std::to_string(n / SitesPerCountry);
    piece.siteIndex = std::to_string(n);
    piece.head = "{\"tree\":" + std::to_string(k) + ",\"site\":" + std::to_string(n) + ",\"comments\":[]}";
    piece.commentsAt = piece.head.size() - 2;
    const std::size_t size = n == 5 ? platform::StoreFile::IncrementalWriteBytes + 4096 : 2000 + std::size_t(n) * 10;
    piece.comments.assign(size, char('a' + (k + n) % 26));
    piece.comments += std::to_string(k * 7919 + n);
    piece.findings = "tree " + std::to_string(k) + " site " + std::to_string(n);
    return piece;
}

// Whole tree k written as one entry.
bool writeWhole(LocalSharedStore &store, int k)
{
    store.set(Entry, std::make_shared<int>(k), tree(k));
    store.set(TagEntry, {}, tag(k));
    return store.flush();
}

void say(const char *what, int k)
{
    std::printf("%s %d\n", what, k);
    std::fflush(stdout);
}

// Tree k written in pieces: the sites in batches, then the index with the tag in one write.
bool writeInPieces(LocalSharedStore &store, int k)
{
    std::vector<std::int64_t> ids;
    for (int from = 0; from < PiecesPerTree; from += Batch) {
        say("batch", k);
        std::vector<SitePiece> batch;
        for (int n = from; n < std::min(from + Batch, PiecesPerTree); ++n)
            batch.push_back(sitePiece(k, n));
        const auto added = store.addSitePieces(batch);
        if (!added || added->size() != batch.size())
            return false;
        ids.insert(ids.end(), added->begin(), added->end());
    }
    TreeIndex index;
    for (int c = 0; c < CountryCount; ++c)
        index.countries.push_back({countryHead(k, c), countryHead(k, c).size() - 2,
                                   {ids.begin() + c * SitesPerCountry, ids.begin() + (c + 1) * SitesPerCountry}});
    store.keepOnlyPieces(ids);
    store.set(Entry, {}, index.encode());
    store.set(TagEntry, {}, tag(k));
    say("index", k);
    return store.flush();
}

// Lines the writer of pieces prints per tree: writing, a batch each, index, committed.
constexpr int LinesPerTree = 3 + (PiecesPerTree + Batch - 1) / Batch;

// The writer: replaces the tree again and again, saying which one before and after each write.
// The argument is "whole:N" or "pieces:N", N the first tree's number.
int writeForever(const QString &argument)
{
    const bool inPieces = argument.startsWith(QLatin1String("pieces:"));
    LocalSharedStore &store = LocalSharedStore::open(StoreName);
    for (int k = argument.section(QLatin1Char(':'), 1).toInt();; ++k) {
        say("writing", k);
        if (!(inPieces ? writeInPieces(store, k) : writeWhole(store, k)))
            return 1;
        say("committed", k);
    }
}

// The tree the store holds, checked whole: its tag, and in pieces, every piece the index names
// with the bytes of that same tree. Nothing when the store is empty; -1 when it is broken.
std::optional<int> storedTree(LocalSharedStore &store, QString &problem)
{
    const std::string *bytes = store.storedBytes(Entry);
    if (!bytes)
        return std::nullopt;
    std::optional<int> k;
    if (!TreeIndex::looksLikeIndex(*bytes)) {
        k = treeNumber(*bytes);
        if (!k)
            problem = QStringLiteral("the stored bytes are no whole tree");
    } else if (const auto index = TreeIndex::decode(*bytes); !index) {
        problem = QStringLiteral("the index does not decode");
    } else if (index->countries.size() != CountryCount) {
        problem = QStringLiteral("the index has %1 countries").arg(index->countries.size());
    } else {
        k = std::atoi(index->countries.front().head.c_str() + 8);
        std::vector<std::int64_t> ids;
        for (int c = 0; c < CountryCount && problem.isEmpty(); ++c) {
            const TreeIndex::Country &country = index->countries[std::size_t(c)];
            if (country.head != countryHead(*k, c) || country.sites.size() != SitesPerCountry)
                problem = QStringLiteral("country %1 is not of tree %2").arg(c).arg(*k);
            ids.insert(ids.end(), country.sites.begin(), country.sites.end());
        }
        const auto heads = problem.isEmpty() ? store.readSiteHeads(ids) : std::nullopt;
        const auto findings = problem.isEmpty() ? store.readFindings(ids) : std::nullopt;
        if (problem.isEmpty() && (!heads || !findings))
            problem = QStringLiteral("a piece the index names is missing");
        for (int n = 0; n < PiecesPerTree && problem.isEmpty(); ++n) {
            const SitePiece want = sitePiece(*k, n);
            const auto comments = store.readSiteComments(ids[std::size_t(n)]);
            if ((*heads)[std::size_t(n)].head != want.head || (*findings)[std::size_t(n)] != want.findings || !comments
                || *comments != want.comments)
                problem = QStringLiteral("piece %1 is not of tree %2").arg(n).arg(*k);
        }
    }
    const std::string *storedTag = store.storedBytes(TagEntry);
    if (problem.isEmpty() && k && (!storedTag || *storedTag != tag(*k)))
        problem = QStringLiteral("the tag does not go with tree %1").arg(*k);
    return problem.isEmpty() ? k : std::optional<int>(-1);
}

// How many site pieces the store's file holds, read as another program would.
int piecesOnDevice()
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
        db.setDatabaseName(platform::StoreLocation::filePathFor(StoreName));
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("SELECT count(*) FROM site_pieces")) && q.next())
            count = q.value(0).toInt();
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
    return count;
}

// Whether the search index agrees with the site pieces the file holds.
bool searchIndexAgrees(QString &error)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(platform::StoreLocation::filePathFor(StoreName));
        QSqlQuery q(db);
        ok = db.open() && q.exec(QStringLiteral("INSERT INTO site_search (site_search, rank) VALUES ('integrity-check', 1)"));
        if (!ok)
            error = q.lastError().text();
        // Every piece has its texts in the index's table, and nothing else has.
        if (ok && q.exec(QStringLiteral("SELECT (SELECT count(*) FROM site_pieces WHERE id NOT IN (SELECT piece FROM site_search_text)) + "
                                        "(SELECT count(*) FROM site_search_text WHERE piece NOT IN (SELECT id FROM site_pieces))"))
            && q.next() && q.value(0).toInt() != 0) {
            ok = false;
            error = QStringLiteral("%1 pieces and index rows do not match").arg(q.value(0).toInt());
        }
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return ok;
}

int rounds()
{
    const int wanted = qEnvironmentVariableIntValue("TARVELO_CRASH_ROUNDS");
    return wanted > 0 ? wanted : 6;
}

} // namespace

class TestStoreCrash : public QObject
{
    Q_OBJECT

public:
    explicit TestStoreCrash(TestHome &) {}

private slots:
    void killedWritesLeaveTheOldOrTheNewTree()
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u, %d rounds", seed, rounds());
        QRandomGenerator random(seed);
        std::optional<int> stored; // nothing before the first commit
        int next = 1;
        int midWrite[2] = {0, 0};
        int newTree[2] = {0, 0};
        int inIndexWrite = 0;
        int newTreeFromIndexWrite = 0;
        for (int round = 0; round < rounds(); ++round) {
            const bool inPieces = round % 2 == 0;
            QProcess writer;
            writer.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--child"), QStringLiteral("%1:%2").arg(inPieces ? "pieces" : "whole").arg(next)});
            QVERIFY(writer.waitForStarted(30000));
            // Let it write for a moment, then kill it wherever it is: a whole entry some time
            // after it began; a tree in pieces a little after a step of its first two trees.
            const int lines = inPieces ? 1 + int(random.bounded(2 * LinesPerTree)) : 1;
            QByteArray out;
            QDeadlineTimer started(30000);
            while (out.count('\n') < lines && !started.hasExpired() && writer.state() == QProcess::Running) {
                writer.waitForReadyRead(100);
                out += writer.readAllStandardOutput();
            }
            QVERIFY2(out.count('\n') >= lines, out.constData());
            QTest::qSleep(int(random.bounded(inPieces ? 8 : 40)));
            writer.kill();
            QVERIFY(writer.waitForFinished(30000));
            out += writer.readAllStandardOutput();

            int lastCommitted = -1;
            int lastWriting = -1;
            for (const QByteArray &line : out.split('\n')) {
                if (line.startsWith("committed "))
                    lastCommitted = line.mid(10).toInt();
                else if (line.startsWith("writing "))
                    lastWriting = line.mid(8).toInt();
            }
            LocalSharedStore::closeAll();
            LocalSharedStore &store = LocalSharedStore::open(StoreName);
            QString problem;
            const std::optional<int> found = storedTree(store, problem);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(problem)));
            const std::optional<int> old = lastCommitted >= 0 ? std::optional<int>(lastCommitted) : stored;
            QVERIFY2(found == old || found == lastWriting,
                     qPrintable(QStringLiteral("round %1: found %2, expected %3 or %4")
                                    .arg(round)
                                    .arg(found ? *found : -1)
                                    .arg(old ? *old : -1)
                                    .arg(lastWriting)));
            // A tree written in pieces dropped everything else: what is left besides it is at
            // most the tree that was on its way.
            if (inPieces && lastCommitted >= 0) {
                const int pieces = piecesOnDevice();
                QVERIFY2(pieces >= PiecesPerTree && pieces <= 2 * PiecesPerTree,
                         qPrintable(QStringLiteral("round %1: %2 pieces on the device").arg(round).arg(pieces)));
            }
            QString indexError;
            QVERIFY2(searchIndexAgrees(indexError), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(indexError)));
            if (lastWriting > lastCommitted) {
                ++midWrite[inPieces];
                newTree[inPieces] += found == lastWriting ? 1 : 0;
                if (out.contains("index " + QByteArray::number(lastWriting) + '\n')) {
                    ++inIndexWrite;
                    newTreeFromIndexWrite += found == lastWriting ? 1 : 0;
                }
            }
            stored = found;
            next = (found ? *found : 0) + 1;
            LocalSharedStore::closeAll();
        }
        for (const bool inPieces : {false, true})
            qInfo("%s: %d kills during a write, the new tree survived %d, the old one %d",
                  inPieces ? "in pieces" : "whole entry", midWrite[inPieces], newTree[inPieces],
                  midWrite[inPieces] - newTree[inPieces]);
        qInfo("in pieces, %d kills once the index was on its way: the new tree survived %d, the old one %d", inIndexWrite,
              newTreeFromIndexWrite, inIndexWrite - newTreeFromIndexWrite);
    }
};

int main(int argc, char **argv)
{
    return TestHome::mainWithChildren<TestStoreCrash>(argc, argv, &writeForever);
}

#include "tst_storecrash.moc"
