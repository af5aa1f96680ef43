/*
 * Checks the search for sites by name and location: how typed text becomes a query, which sites it
 * finds and in what order, and whether the search index keeps in step with the stored pieces. Most
 * tests turn short site texts into pieces, write them through LocalSharedStore and then let
 * SiteSearch read the same file by its path. Two helpers go to that file through SQLite
 * connections of their own, to build older files and to compare the index with the pieces. The
 * file is deleted before each test and each data row, so every one of them has to store what it
 * searches.
 */
#include "core/TestHome.h"

#include "localstore/LocalSharedStore.h"
#include "localstore/SiteSearch.h"
#include "localstore/StoreFile.h"
#include "localstore/StoreLocation.h"
#include "localstore/TreePieces.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using platform::LocalSharedStore;
using platform::SitePiece;
using platform::SiteSearch;
using platform::StoreLocation;
using platform::TreeIndex;

namespace {

const QString kStore = QStringLiteral("Search");
const QString kEntry = QStringLiteral("BirdData");

// Holds bare pointers and owns nothing, so the texts must outlive it. Literals do;
// limitAndFilterKeepTheOrder() keeps its built names in a vector of their own for this reason.
struct SiteText {
    const char *site;
    const char *location; // null: no location member
};

// Sites whose names and locations carry accents, capitals, shared prefixes and words that
// look like query syntax.
const std::vector<SiteText> kSites = {
    {"Doñana National Park", "Huelva, Andalucía"},
    {"Ebro Delta", "Tarragona, Catalonia"},
    {"Riet Vell", "rice fields on the Ebro's right bank"},
    {"Parc Natural de l'Albufera", "València"},
    {"Lake NEAR-Hill", nullptr},
    {"Österreich Seewinkel", "Burgenland"},
};

// Quotes a text for JSON, putting a backslash before quotes and backslashes. Other bytes pass
// unchanged, which keeps UTF-8 accents whole, but a text with control characters would not give
// valid JSON.
std::string jsonText(const char *text)
{
    std::string out = "\"";
    for (const char *c = text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out + '"';
}

// Builds the piece of site number n by joining the JSON text by hand, because commentsAt has to be
// an exact byte offset into it.
SitePiece pieceFor(const SiteText &text, int n)
{
    SitePiece piece;
    piece.countryIndex = "1";
    piece.siteIndex = std::to_string(n);
    piece.head = "{\"site\":" + jsonText(text.site);
    // A null location leaves the member out altogether instead of writing an empty text.
    if (text.location)
        piece.head += ",\"location\":" + jsonText(text.location);
    piece.head += ",\"index\":\"" + piece.siteIndex + "\",\"comments\":[]}";
    // The head ends in "[]}", so this is the offset of the closing bracket, the place between the
    // brackets where comments belong. For "Ebro Delta" without a location and n = 1 the head is 47
    // bytes long and the offset is 45.
    piece.commentsAt = piece.head.size() - 2;
    piece.comments = "{\"comment\":\"Doñana was busy\"}"; // comments are not searched
    return piece;
}

// A site's place in the list becomes its site index, and storeTree() hands back the ids for the
// same list.
std::vector<SitePiece> piecesFor(const std::vector<SiteText> &sites)
{
    std::vector<SitePiece> pieces;
    for (std::size_t n = 0; n < sites.size(); ++n)
        pieces.push_back(pieceFor(sites[n], int(n)));
    return pieces;
}

// Stores the sites as one country's tree, as a synchronisation does: pieces first, then the
// index naming them together with dropping the rest.
std::vector<std::int64_t> storeTree(LocalSharedStore &store, const std::vector<SiteText> &sites)
{
    // Without ids there is nothing the index could name, so nothing more is written and the caller
    // gets an empty list.
    const auto ids = store.addSitePieces(piecesFor(sites));
    if (!ids)
        return {};
    TreeIndex index;
    index.countries.push_back({"{\"country\":\"Spain\",\"sites\":[]}", 29, *ids});
    // Drops the pieces of the tree stored before; indexFollowsEachStoredTree() relies on this to
    // see a site vanish.
    store.keepOnlyPieces(*ids);
    store.set(kEntry, {}, index.encode());
    // An empty result stands for failure, here a failed flush, which is why the callers check that
    // it is not empty.
    return store.flush() ? *ids : std::vector<std::int64_t>();
}

// Names in the order of the hits. A search that could not run gives an empty list just like one
// that found nothing, so a test that needs to tell them apart checks the optional itself.
QStringList namesOf(const std::optional<std::vector<SiteSearch::Hit>> &hits)
{
    QStringList names;
    for (const SiteSearch::Hit &hit : hits ? *hits : std::vector<SiteSearch::Hit>())
        names << hit.site;
    return names;
}

// Runs the statements on the file without going through the store. After the first failure the
// remaining ones are skipped and the result is false.
bool execSql(const QString &file, const QStringList &statements)
{
    bool ok = true;
    {
        // The inner block makes the connection and its queries go out of scope before
        // removeDatabase(), since Qt expects a connection to be out of use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(file);
        ok = db.open();
        for (const QString &sql : statements) {
            QSqlQuery q(db);
            if (ok && !q.exec(sql)) {
                qWarning() << sql << q.lastError().text();
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return ok;
}

// The index names the pieces the file holds, no more and no fewer, and agrees with its texts
// as SQLite itself checks it.
bool indexAgreesWithPieces(const QString &file)
{
    // Stays at -1 if the file cannot be opened or the query fails, so neither passes for
    // agreement.
    int strays = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("strays"));
        db.setDatabaseName(file);
        QSqlQuery q(db);
        // Adds the pieces without an indexed text to the indexed texts without a piece. One of
        // each gives 2, where comparing the two totals would see no difference.
        if (db.open() && q.exec(QStringLiteral(
                             "SELECT (SELECT count(*) FROM site_pieces WHERE id NOT IN (SELECT piece FROM site_search_text)) + "
                             "(SELECT count(*) FROM site_search_text WHERE piece NOT IN (SELECT id FROM site_pieces))"))
            && q.next())
            strays = q.value(0).toInt();
        // Lets go of the query's hold on the connection before it is closed.
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("strays"));
    // SQLite's full-text index takes this insert as a command. With rank 1 it also compares the
    // index with the content table, and a mismatch makes the statement fail, so execSql() returns
    // false.
    return strays == 0
           && execSql(file, {QStringLiteral("INSERT INTO site_search (site_search, rank) VALUES ('integrity-check', 1)")});
}

} // namespace

class TestSiteSearch : public QObject
{
    Q_OBJECT

public:
    // Takes a TestHome as TestSessionState does, both being started through mainWithChildren, but
    // keeps no reference to it because the path comes from StoreLocation.
    explicit TestSiteSearch(TestHome &) {}

private:
    // The one path that the searches, the raw SQL and the clean-up in init() share.
    [[nodiscard]] static QString file() { return StoreLocation::filePathFor(kStore); }

private slots:
    // QTest calls this before every test function and every data row. The stores are closed first,
    // so that no open connection still uses the file being removed.
    void init()
    {
        LocalSharedStore::closeAll();
        // SQLite's write-ahead log and its shared memory file go as well; a log left behind would
        // belong to a database that is gone.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(file() + QLatin1String(suffix));
    }

    void typedWordsBecomeQuotedPrefixes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expression");
        QTest::newRow("one word") << "dona" << "\"dona\"*";
        QTest::newRow("words in any spacing") << "  ebro\tdel " << "\"ebro\"* \"del\"*";
        QTest::newRow("nothing typed") << "" << "";
        QTest::newRow("only spaces") << "   " << "";
        QTest::newRow("only syntax characters") << "\"*:()-^+" << "";
        // Typed quotes act as separators and never reach the expression, so they cannot end a
        // quoted word early.
        QTest::newRow("a quote inside a word splits it") << "do\"nana" << "\"do\"* \"nana\"*";
        QTest::newRow("column filter is two words") << "site:ebro" << "\"site\"* \"ebro\"*";
        QTest::newRow("operators stay words") << "NEAR(a b) AND NOT" << "\"NEAR\"* \"a\"* \"b\"* \"AND\"* \"NOT\"*";
        // This letter takes two UTF-16 units, which have to be read together; judged one by one,
        // neither is a letter.
        QTest::newRow("a letter beyond the basic plane stays whole") << QString::fromUtf8("\U0001D507x") << QString::fromUtf8("\"\U0001D507x\"*");
        QTest::newRow("an emoji separates") << QString::fromUtf8("ab\U0001F426cd") << "\"ab\"* \"cd\"*";
        QTest::newRow("a lone surrogate separates") << QString(QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("cd"))
                                                    << "\"ab\"* \"cd\"*";
        QTest::newRow("accents kept for the tokenizer") << "Doñana" << "\"Doñana\"*";
        // The n and the combining tilde U+0303 come out as the single letter U+00F1.
        QTest::newRow("a separate accent mark is composed") << QString::fromUtf8("Don\u0303ana")
                                                            << QString::fromUtf8("\"Do\u00f1ana\"*");
    }

    void typedWordsBecomeQuotedPrefixes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expression);
        // Needs no store or file: the expression depends on the typed text alone.
        QCOMPARE(SiteSearch::matchExpression(typed), expression);
    }

    void findsSitesByNameAndLocation_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("sites");
        const QString donana = QStringLiteral("Doñana National Park");
        QTest::newRow("without the accent") << "donana" << QStringList{donana};
        QTest::newRow("in capitals") << "DOÑANA" << QStringList{donana};
        QTest::newRow("a typed prefix") << "do" << QStringList{donana};
        // "v" begins "Vell" in a name and "València" in a location; the site matched by its name
        // comes first.
        QTest::newRow("one letter, names before locations") << "v" << QStringList{QStringLiteral("Riet Vell"), QStringLiteral("Parc Natural de l'Albufera")};
        // "nat" also begins "Natural", but that site has "Parc" and not "Park", so just one site
        // holds both words.
        QTest::newRow("all words must match, in any order") << "park nat" << QStringList{donana};
        QTest::newRow("one word not matching") << "donana ebro" << QStringList{};
        QTest::newRow("by the location") << "huelva" << QStringList{donana};
        QTest::newRow("by the location without its accent") << "andalucia" << QStringList{donana};
        QTest::newRow("the name ranks above the location") << "ebro" << QStringList{QStringLiteral("Ebro Delta"), QStringLiteral("Riet Vell")};
        QTest::newRow("a word after an apostrophe") << "albufera" << QStringList{QStringLiteral("Parc Natural de l'Albufera")};
        QTest::newRow("a capital with umlaut") << "osterr" << QStringList{QStringLiteral("Österreich Seewinkel")};
        QTest::newRow("the comments are not searched") << "busy" << QStringList{};
        QTest::newRow("no match") << "zzz" << QStringList{};
        QTest::newRow("nothing typed") << "" << QStringList{};
        QTest::newRow("only syntax characters") << "\"*:()" << QStringList{};
        QTest::newRow("an unbalanced quote") << "\"donana" << QStringList{donana};
        // The star splits the text into "do" and "ana". Words match from their beginning, and no
        // word here begins with "ana".
        QTest::newRow("a star inside") << "do*ana" << QStringList{};
        QTest::newRow("a leading minus") << "-donana" << QStringList{donana};
        // "location" is searched as a plain word, which none of the sites contains, so nothing is
        // found although "huelva" alone would match.
        QTest::newRow("a column filter") << "location:huelva" << QStringList{};
        QTest::newRow("a NEAR group") << "NEAR(lake hill)" << QStringList{QStringLiteral("Lake NEAR-Hill")};
        // Matches as the beginning of "Andalucía".
        QTest::newRow("AND is a word") << "AND" << QStringList{donana};
        // "OR" is one more word that has to match, so the query gets narrower instead of wider.
        QTest::newRow("OR does not widen") << "ebro OR donana" << QStringList{};
        // No site contains "zzz", and all words must match, so the two hits show that the words at
        // the end of a very long text are left out of the query.
        QTest::newRow("a pasted text of many words") << QStringLiteral("ebro ").repeated(400) + QStringLiteral("zzz")
                                                     << QStringList{QStringLiteral("Ebro Delta"), QStringLiteral("Riet Vell")};
        QTest::newRow("a caret and a plus") << "^riet +vell" << QStringList{QStringLiteral("Riet Vell")};
    }

    void findsSitesByNameAndLocation()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, sites);
        QVERIFY(!storeTree(LocalSharedStore::open(kStore), kSites).empty());
        SiteSearch search(file());
        const auto hits = search.find(typed, 50);
        // Even a query without words must give an empty list here and not a failed search, which
        // namesOf() would hide.
        QVERIFY(hits);
        QCOMPARE(namesOf(hits), sites);
    }

    void limitAndFilterKeepTheOrder()
    {
        std::vector<SiteText> many;
        std::vector<std::string> names;
        // Stored from 9 down to 0, so that the order by name cannot come from the order of
        // storing.
        for (int n = 9; n >= 0; --n)
            names.push_back("Marsh " + std::to_string(n));
        // The pointers are taken once all names are in place; a later push_back could move the
        // strings and leave the pointers dangling.
        for (const std::string &name : names)
            many.push_back({name.c_str(), "coast"});
        const std::vector<std::int64_t> ids = storeTree(LocalSharedStore::open(kStore), many);
        QCOMPARE(ids.size(), many.size());
        SiteSearch search(file());
        // Equal ranks go by name.
        QCOMPARE(namesOf(search.find(QStringLiteral("marsh"), 3)),
                 (QStringList{QStringLiteral("Marsh 0"), QStringLiteral("Marsh 1"), QStringLiteral("Marsh 2")}));
        // A filter that turns hits down still fills the limit from those after them.
        const auto even = [&](std::int64_t piece) { return (std::find(ids.begin(), ids.end(), piece) - ids.begin()) % 2 == 1; };
        // ids follows the order of storing: position 0 is "Marsh 9", position 1 "Marsh 8" and
        // position 9 "Marsh 0". The odd positions the filter lets through are therefore the even
        // names.
        QCOMPARE(namesOf(search.find(QStringLiteral("coast"), 3, even)),
                 (QStringList{QStringLiteral("Marsh 0"), QStringLiteral("Marsh 2"), QStringLiteral("Marsh 4")}));
        const auto hits = search.find(QStringLiteral("marsh 7"), 5);
        QVERIFY(hits && hits->size() == 1);
        // Third in the order 9, 8, 7, so the hit carries the id that addSitePieces() gave to that
        // very site.
        QCOMPARE(hits->front().piece, ids[2]);
        QCOMPARE(hits->front().location, QStringLiteral("coast"));
    }

    void indexFollowsEachStoredTree()
    {
        LocalSharedStore &store = LocalSharedStore::open(kStore);
        QVERIFY(!storeTree(store, {{"Ebro Delta", "Tarragona"}, {"Riet Vell", "Amposta"}}).empty());
        SiteSearch search(file());
        QCOMPARE(namesOf(search.find(QStringLiteral("ebro"), 50)), QStringList{QStringLiteral("Ebro Delta")});

        // The next tree drops the Ebro Delta and brings the Albufera; the search (open all
        // along, as on the screen) sees the new tree at once.
        QVERIFY(!storeTree(store, {{"Riet Vell", "Amposta"}, {"Albufera", "València"}}).empty());
        QCOMPARE(namesOf(search.find(QStringLiteral("ebro"), 50)), QStringList{});
        QCOMPARE(namesOf(search.find(QStringLiteral("valencia"), 50)), QStringList{QStringLiteral("Albufera")});
        QCOMPARE(namesOf(search.find(QStringLiteral("riet"), 50)), QStringList{QStringLiteral("Riet Vell")});
        // Checked after a tree was replaced, when texts of dropped pieces could have stayed behind
        // in the index.
        QVERIFY(indexAgreesWithPieces(file()));

        // After a restart it is still there.
        LocalSharedStore::closeAll();
        LocalSharedStore::open(kStore);
        QCOMPARE(namesOf(SiteSearch(file()).find(QStringLiteral("alb"), 50)), QStringList{QStringLiteral("Albufera")});
    }

    void damagedHeadIsLeftOutWithoutFailingTheWrite()
    {
        LocalSharedStore &store = LocalSharedStore::open(kStore);
        SitePiece broken = pieceFor({"Ebro Delta", nullptr}, 1);
        broken.head = "{\"site\":\"Ebro Delta\""; // not JSON
        // A head that breaks off has no comments list, so there is no offset to give.
        broken.commentsAt = std::string::npos;
        std::vector<SitePiece> pieces = piecesFor({{"Riet Vell", nullptr}});
        pieces.push_back(broken);
        // One damaged head must not fail the whole batch; the sound piece beside it is stored and
        // found.
        QVERIFY(store.addSitePieces(pieces));
        SiteSearch search(file());
        QCOMPARE(namesOf(search.find(QStringLiteral("ebro"), 50)), QStringList{});
        QCOMPARE(namesOf(search.find(QStringLiteral("riet"), 50)), QStringList{QStringLiteral("Riet Vell")});
        // Agreement also covers the damaged piece: it needs its row in site_search_text although
        // no word finds it.
        QVERIFY(indexAgreesWithPieces(file()));
    }

    void schemaTwoFileIsIndexedWhenUpgraded()
    {
        // A file as the previous version left it: entries and pieces, no index.
        const std::string head = pieceFor({"Doñana National Park", "Huelva"}, 0).head;
        // The id 7 is one that a fresh numbering would not give to a single piece, so finding it
        // later shows that the upgrade kept the ids. The head goes into the SQL text as it is and
        // must not contain a single quote.
        QVERIFY(execSql(file(), {QStringLiteral("CREATE TABLE entries (name TEXT PRIMARY KEY NOT NULL, bytes TEXT NOT NULL)"),
                                 QStringLiteral("CREATE TABLE site_pieces (id INTEGER PRIMARY KEY AUTOINCREMENT, country TEXT NOT NULL, "
                                                "site TEXT NOT NULL, comments_at INTEGER, head TEXT NOT NULL, findings BLOB NOT NULL, "
                                                "comments BLOB NOT NULL)"),
                                 QStringLiteral("INSERT INTO site_pieces VALUES (7, '1', '0', %1, '%2', '', '')")
                                     .arg(int(head.size()) - 2)
                                     .arg(QString::fromStdString(head)),
                                 QStringLiteral("PRAGMA user_version = 2")}));
        // Nothing to search before the store has opened (and upgraded) it.
        QVERIFY(!SiteSearch(file()).find(QStringLiteral("donana"), 50));

        // Opening the store is what upgrades the file and indexes the piece already in it; nothing
        // is written in between.
        LocalSharedStore &store = LocalSharedStore::open(kStore);
        const auto hits = SiteSearch(file()).find(QStringLiteral("donana"), 50);
        QVERIFY(hits && hits->size() == 1);
        QCOMPARE(hits->front().piece, std::int64_t(7));
        QVERIFY(indexAgreesWithPieces(file()));
        // Later trees are indexed as they come.
        QVERIFY(!storeTree(store, {{"Ebro Delta", nullptr}}).empty());
        // "Doñana" begins with "d" as well, so a single hit shows that the upgraded piece left the
        // index together with its tree.
        QCOMPARE(namesOf(SiteSearch(file()).find(QStringLiteral("d"), 50)), QStringList{QStringLiteral("Ebro Delta")});
    }

    void treeInOneEntryIsIndexedOnceInPieces()
    {
        // The earlier form: the whole tree as one entry, no pieces, nothing to find.
        LocalSharedStore &store = LocalSharedStore::open(kStore);
        store.set(kEntry, {}, std::string("[{\"country\":\"Spain\",\"sites\":[{\"site\":\"Ebro Delta\"}]}]"));
        QVERIFY(store.flush());
        SiteSearch search(file());
        const auto before = search.find(QStringLiteral("ebro"), 50);
        // The search ran and found nothing, unlike in a file without an index, where find() gives
        // no value at all.
        QVERIFY(before && before->empty());
        // The next synchronisation writes it in pieces.
        QVERIFY(!storeTree(store, {{"Ebro Delta", nullptr}}).empty());
        QCOMPARE(namesOf(search.find(QStringLiteral("ebro"), 50)), QStringList{QStringLiteral("Ebro Delta")});
    }

    // Tells a search that cannot run, which gives no value, from one without hits. The file is
    // never opened through LocalSharedStore here, since that would upgrade it and add the index.
    void fileWithoutIndexCannotBeSearched()
    {
        QVERIFY(!SiteSearch(file()).find(QStringLiteral("ebro"), 50)); // no file yet
        QVERIFY(execSql(file(), {QStringLiteral("CREATE TABLE entries (name TEXT PRIMARY KEY NOT NULL, bytes TEXT NOT NULL)"),
                                 QStringLiteral("PRAGMA user_version = 1")}));
        QVERIFY(!SiteSearch(file()).find(QStringLiteral("ebro"), 50));
        // Nothing typed needs no index.
        QVERIFY(SiteSearch(file()).find(QStringLiteral(" "), 50));
    }
};

// No child function is passed, because none of these tests starts the program again as
// TestSessionState does.
int main(int argc, char **argv) { return TestHome::mainWithChildren<TestSiteSearch>(argc, argv, nullptr); }
#include "tst_sitesearch.moc"
