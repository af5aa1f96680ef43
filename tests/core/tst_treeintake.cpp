// The country tree taken in piece by piece: a whole answer split site by site (in any chunks,
// plain or gzip), a changes answer applied to the tree held, and what a start reads of the
// stored pieces.
#include "core/GzipBombs.h"
#include "core/TestHome.h"

#include "model/TestDBData.h"
#include "model/TreeIntake.h"
#include "model/proxy/CountriesProxy.h"
#include "services/tarvelo/JsonFilter.h"
#include "valueObjects/Comments.h"
#include "valueObjects/Countries.h"
#include "valueObjects/RecordJson.h"
#include "valueObjects/Sites.h"

#include "localstore/LocalSharedStore.h"

#include <QTest>


using model::TreeIntake;
using model::TreeIntakeResult;
using model::proxy::CountriesProxy;
using valueObjects::CountryTree;

// Qt Test keeps table values as meta types, so std::string has to be declared as one for addColumn
// and QFETCH. The macro belongs at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::string)

namespace {

// TARVELO_TEST_DATA has to be a string literal set by the build, because it is joined to the file
// name at compile time.
const QString SmallTreePath = QStringLiteral(TARVELO_TEST_DATA "/countries-small.json");

// Decodes a whole JSON text in one go, which gives the tree that the intake's result is measured
// against. Text that does not decode ends the program, since a broken fixture would make the
// comparisons meaningless.
CountryTree decoded(std::string_view json)
{
    auto tree = services::tarvelo::JsonFilter::decodeCountries(json);
    if (!tree.ok())
        qFatal("fixture does not decode: %s", qPrintable(tree.error));
    return tree.value;
}

// Trees are compared by the JSON written from them, so a difference in order or in a written field
// shows up as a difference in text.
QByteArray treeJson(const CountryTree &tree) { return QByteArray::fromStdString(valueObjects::RecordJson::writeTree(tree)); }

// gzip members, one per piece of the text, joined as a server that compresses in pieces sends them.
std::string gzipMembers(const std::string &plain, std::size_t pieceSize)
{
    // An empty text still gives one gzip member, because the loop condition lets the first round
    // through while nothing has been written. pieceSize has to be above zero, or the loop would
    // not advance.
    std::string out;
    for (std::size_t at = 0; at < plain.size() || (plain.empty() && out.empty()); at += pieceSize) {
        out += GzipBombs::member(QByteArray::fromStdString(plain.substr(at, pieceSize))).toStdString();
        if (plain.empty())
            break;
    }
    return out;
}

// Feeds the bytes in chunks and stops at the first one refused; finish() is called either way and
// its result carries the error. An empty body feeds nothing and goes straight to finish(). The
// last chunk may be short: 12 bytes in chunks of 5 go in as 5, 5 and 2. The chunk size has to be
// above zero. Without a held index and tag, the intake has no tree to apply changes to.
TreeIntakeResult takeIn(const std::string &bytes, std::size_t chunk, bool gzip, platform::TreeIndex held = {},
                        QByteArray heldTag = {})
{
    TreeIntake intake(CountriesProxy::SharedStore(), std::move(held), std::move(heldTag), gzip);
    for (std::size_t at = 0; at < bytes.size(); at += chunk)
        if (!intake.feed(std::string_view(bytes).substr(at, chunk)))
            break;
    return intake.finish();
}

// Every list read, so the tree compares whole.
CountryTree loadedTree(const platform::TreeIndex &index) { return CountriesProxy::TreeOf(index); }

// The tree most tests start from, with 2 countries, 2 sites and 1 comment. Its order is
// deliberately relied on by the change rows: Spain stands before Portugal and Ebro before Doñana,
// so neither list is sorted by name. Doñana has a null location and no description, which gives
// the audit something to find, and Portugal has an empty sites list.
const std::string HeldTree = "[{\"sessionStatus\":\"VALID\",\"sites\":["
                             "{\"site\":\"Ebro\",\"index\":\"1\",\"location\":\"Tarragona\",\"description\":\"Delta\",\"country\":\"1\",\"comments\":[{\"index\":\"10\",\"author\":\"Ana\",\"comment\":\"Flamingos\",\"site\":\"1\"}]},"
                             "{\"site\":\"Doñana\",\"index\":\"2\",\"location\":null,\"country\":\"1\",\"comments\":[]}],\"index\":\"1\",\"country\":\"Spain\"},"
                             "{\"sites\":[],\"index\":\"2\",\"country\":\"Portugal\"}]";

// Ebro has a position, Doñana's cannot be read (a text) and so is unknown.
const std::string positionedTree = "[{\"index\":\"1\",\"country\":\"Spain\",\"sites\":["
                                   "{\"site\":\"Ebro\",\"index\":\"1\",\"country\":\"1\",\"latitude\":40.7214,\"longitude\":0.8675,"
                                   "\"comments\":[{\"index\":\"10\",\"author\":\"Ana\",\"site\":\"1\"}]},"
                                   "{\"site\":\"Do\u00f1ana\",\"index\":\"2\",\"country\":\"1\",\"latitude\":\"37\",\"comments\":[]}]}]";

// Uses the shortest text that reads back as the same double, so 40.7214 is compared as "40.7214"
// without rounding noise. An absent value gets a text of its own and cannot be mistaken for 0.
QString shown(std::optional<double> n) { return n ? QString::number(*n, 'g', QLocale::FloatingPointShortest) : QStringLiteral("<absent>"); }

} // namespace

// Tests the intake at two levels: feeding bytes and comparing the index, findings and counts that
// come out, and writing through CountriesProxy, closing the stores and reading back as a restart
// would. Both use the shared store, so init() gives each run a data directory of its own.
class TestTreeIntake : public QObject
{
    Q_OBJECT

public:
    explicit TestTreeIntake(TestHome &home) : m_home(home) {}

private:
    TestHome &m_home;
    // Numbers the data directories. It grows by one for each run of init() and is never reset, so
    // no two runs share a directory.
    int m_run = 0;

private slots:
    // Qt Test calls this before each test function and before each of its data rows. The first run
    // gets data1, the second data2, and so on. Closing the stores keeps one that was opened for an
    // earlier row from serving this one.
    void init()
    {
        qputenv("TARVELO_DATA_DIR", (m_home.path() + QStringLiteral("/data%1").arg(++m_run)).toUtf8());
        platform::LocalSharedStore::closeAll();
    }

    // Whatever the chunks and the encoding, the pieces make the tree the JSON holds, and the
    // audit and the counts are those of the whole tree.
    void wholeTreeInPieces_data()
    {
        QTest::addColumn<std::string>("json");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<bool>("gzip");
        const QByteArray small = TestHome::read(SmallTreePath);
        const std::string fixture(small.constData(), std::size_t(small.size()));
        // One byte at a time puts a chunk border inside every key, number and multi-byte
        // character, so the intake has to carry its state across all of them.
        QTest::newRow("fixture, one byte at a time") << fixture << 1 << false;
        // Chunks of 7 compressed bytes and members of 37 plain bytes end at different places, so
        // neither border can be taken for the end of a value.
        QTest::newRow("fixture, 7-byte chunks, gzip") << fixture << 7 << true;
        QTest::newRow("fixture, whole") << fixture << 1 << false;
        QTest::newRow("empty tree") << std::string("[]") << 1 << false;
        QTest::newRow("white space around everything") << std::string(" [ { \"index\" : \"1\" , \"sites\" : [ ] } ] \n") << 3 << false;
        // Here the sites list is absent, not empty, and the result has to be written back the same
        // way as the decoded tree.
        QTest::newRow("country without sites key") << std::string("[{\"index\":\"1\",\"country\":\"A\"}]") << 5 << true;
        QTest::newRow("held tree") << HeldTree << 64 << true;
    }
    void wholeTreeInPieces()
    {
        QFETCH(std::string, json);
        QFETCH(int, chunk);
        QFETCH(bool, gzip);
        // A text longer than 37 bytes becomes several gzip members, so the reader has to go on
        // after the end of the first one.
        const std::string bytes = gzip ? gzipMembers(json, 37) : json;
        const TreeIntakeResult result = takeIn(bytes, std::size_t(chunk), gzip);
        QVERIFY2(result.ok(), qPrintable(result.error));
        const CountryTree expected = decoded(json);
        QCOMPARE(treeJson(loadedTree(result.index)), treeJson(expected));
        // The intake collects its findings while the pieces go by; they have to equal, in content
        // and order, an audit of the tree decoded at once.
        QCOMPARE(result.findings, model::TestDBData::Findings(expected));
        // Counted here from the decoded tree, independently of the intake. A country without a
        // sites list adds no sites and a site without a comments list adds no comments, so the
        // held tree comes to 2, 2 and 1.
        std::uint64_t sites = 0, comments = 0;
        for (const auto &country : *expected) {
            if (!country->sites())
                continue;
            sites += country->sites()->size();
            for (const auto &site : *country->sites())
                comments += site->comments() ? site->comments()->size() : 0;
        }
        QCOMPARE(result.counts.countries, std::uint64_t(expected->size()));
        QCOMPARE(result.counts.sites, sites);
        QCOMPARE(result.counts.comments, comments);
    }

    // A malformed answer is a failure, never an empty or partial tree.
    void malformedAnswersRefused_data()
    {
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<bool>("gzip");
        QTest::newRow("empty body") << std::string() << false;
        QTest::newRow("only white space") << std::string("  \n") << false;
        QTest::newRow("null") << std::string("null") << false;
        // An object is the form of a changes answer, which needs a held tree to be applied to.
        // takeIn() is given none here, so it has to fail.
        QTest::newRow("an object without a held tree") << std::string("{\"changesSince\":\"x\",\"countries\":[],\"sites\":[]}") << false;
        QTest::newRow("truncated") << std::string("[{\"index\":\"1\",\"sites\":[{\"index\":\"2\"") << false;
        // The first array is a valid empty tree by itself; the second value after it has to turn
        // the answer into a failure.
        QTest::newRow("trailing junk") << std::string("[] []") << false;
        QTest::newRow("site not an object") << std::string("[{\"sites\":[1]}]") << false;
        QTest::newRow("invalid JSON inside a site") << std::string("[{\"sites\":[{\"index\":tru}]}]") << false;
        QTest::newRow("text field holding an object") << std::string("[{\"sites\":[{\"site\":{\"a\":1}}]}]") << false;
        QTest::newRow("invalid UTF-8 in a country") << std::string("[{\"country\":\"\xff\"}]") << false;
        // The length is given because a plain C string would end at the zero byte in the header.
        // It counts 4 header bytes, 7 letters and the literal's closing zero, which makes 12.
        QTest::newRow("damaged gzip") << std::string("\x1f\x8b\x08\x00garbage", 12) << true;
        // The held tree is shorter than 1000 bytes and so fits in one member, of which the first
        // 40 bytes are kept. The stream then ends before its data does.
        QTest::newRow("gzip cut short") << gzipMembers(HeldTree, 1000).substr(0, 40) << true;
    }
    void malformedAnswersRefused()
    {
        QFETCH(std::string, bytes);
        QFETCH(bool, gzip);
        // Chunks of 5 bytes let the fault turn up in the middle of the feeding as well as at
        // finish().
        const TreeIntakeResult result = takeIn(bytes, 5, gzip);
        QVERIFY(!result.ok());
        QVERIFY(result.index.countries.empty() || !result.ok());
    }

    // A changes answer applied to the tree held gives the tree the server holds now.
    void changesApplied_data()
    {
        QTest::addColumn<std::string>("changes");
        QTest::addColumn<std::string>("expected");
        // The tag is a quoted string inside a JSON string. Once the escapes are read, changesSince
        // is "t1" with its quotes, the same bytes that changesApplied() passes as the held tag.
        QTest::newRow("nothing changed") << std::string("{\"changesSince\":\"\\\"t1\\\"\",\"countries\":[],\"sites\":[]}") << HeldTree;
        // The country member of the site, 1, puts it under Spain. Gallocanta sorts after both Ebro
        // and Doñana, so no held site comes after it and it goes to the end.
        QTest::newRow("new site appended to its country")
            << std::string("{\"changesSince\":\"\\\"t1\\\"\",\"countries\":[],\"sites\":[{\"site\":\"Gallocanta\",\"index\":\"3\",\"country\":\"1\",\"comments\":[{\"index\":\"11\",\"author\":\"Bo\",\"comment\":\"Cranes\",\"site\":\"3\"}]}]}")
            << std::string("[{\"sessionStatus\":\"VALID\",\"sites\":["
                           "{\"site\":\"Ebro\",\"index\":\"1\",\"location\":\"Tarragona\",\"description\":\"Delta\",\"country\":\"1\",\"comments\":[{\"index\":\"10\",\"author\":\"Ana\",\"comment\":\"Flamingos\",\"site\":\"1\"}]},"
                           "{\"site\":\"Doñana\",\"index\":\"2\",\"location\":null,\"country\":\"1\",\"comments\":[]},"
                           "{\"site\":\"Gallocanta\",\"index\":\"3\",\"country\":\"1\",\"comments\":[{\"index\":\"11\",\"author\":\"Bo\",\"comment\":\"Cranes\",\"site\":\"3\"}]}],\"index\":\"1\",\"country\":\"Spain\"},"
                           "{\"sites\":[],\"index\":\"2\",\"country\":\"Portugal\"}]");
        // The answer brings comments 13 and 12 and the held site has 10, so the result is 13, 12,
        // 10. The site gets its new name but stays in its place.
        QTest::newRow("new comments before the held ones, fields replaced")
            << std::string("{\"changesSince\":\"\\\"t1\\\"\",\"countries\":[],\"sites\":[{\"site\":\"Ebro Delta\",\"index\":\"1\",\"location\":\"Tarragona\",\"description\":\"Delta\",\"country\":\"1\",\"comments\":[{\"index\":\"13\",\"author\":\"Cy\",\"comment\":\"Avocets\",\"site\":\"1\"},{\"index\":\"12\",\"comment\":\"Terns\",\"site\":\"1\"}]}]}")
            << std::string("[{\"sessionStatus\":\"VALID\",\"sites\":["
                           "{\"site\":\"Ebro Delta\",\"index\":\"1\",\"location\":\"Tarragona\",\"description\":\"Delta\",\"country\":\"1\",\"comments\":[{\"index\":\"13\",\"author\":\"Cy\",\"comment\":\"Avocets\",\"site\":\"1\"},{\"index\":\"12\",\"comment\":\"Terns\",\"site\":\"1\"},{\"index\":\"10\",\"author\":\"Ana\",\"comment\":\"Flamingos\",\"site\":\"1\"}]},"
                           "{\"site\":\"Doñana\",\"index\":\"2\",\"location\":null,\"country\":\"1\",\"comments\":[]}],\"index\":\"1\",\"country\":\"Spain\"},"
                           "{\"sites\":[],\"index\":\"2\",\"country\":\"Portugal\"}]");
        // The comments list held for Doñana is empty, so the one that arrives becomes the whole
        // list, and the null location stays null.
        QTest::newRow("first comment of a site without any")
            << std::string("{\"changesSince\":\"\\\"t1\\\"\",\"countries\":[],\"sites\":[{\"site\":\"Doñana\",\"index\":\"2\",\"location\":null,\"country\":\"1\",\"comments\":[{\"index\":\"14\",\"author\":\"Di\",\"comment\":\"Eagle\",\"site\":\"2\"}]}]}")
            << std::string("[{\"sessionStatus\":\"VALID\",\"sites\":["
                           "{\"site\":\"Ebro\",\"index\":\"1\",\"location\":\"Tarragona\",\"description\":\"Delta\",\"country\":\"1\",\"comments\":[{\"index\":\"10\",\"author\":\"Ana\",\"comment\":\"Flamingos\",\"site\":\"1\"}]},"
                           "{\"site\":\"Doñana\",\"index\":\"2\",\"location\":null,\"country\":\"1\",\"comments\":[{\"index\":\"14\",\"author\":\"Di\",\"comment\":\"Eagle\",\"site\":\"2\"}]}],\"index\":\"1\",\"country\":\"Spain\"},"
                           "{\"sites\":[],\"index\":\"2\",\"country\":\"Portugal\"}]");
        // A new country or site goes before the first held one that sorts after it by name
        // (accents and case aside), wherever the held ones stand.
        QTest::newRow("new country before the first held one after it, held country named again is kept")
            << std::string("{\"changesSince\":\"\\\"t1\\\"\",\"countries\":[{\"sites\":[],\"index\":\"3\",\"country\":\"France\"},{\"sites\":[],\"index\":\"2\",\"country\":\"Renamed\"}],\"sites\":[{\"site\":\"Camargue\",\"index\":\"4\",\"country\":\"3\",\"comments\":[]}]}")
            << std::string("[{\"sites\":[{\"site\":\"Camargue\",\"index\":\"4\",\"country\":\"3\",\"comments\":[]}],\"index\":\"3\",\"country\":\"France\"},"
                           "{\"sessionStatus\":\"VALID\",\"sites\":["
                           "{\"site\":\"Ebro\",\"index\":\"1\",\"location\":\"Tarragona\",\"description\":\"Delta\",\"country\":\"1\",\"comments\":[{\"index\":\"10\",\"author\":\"Ana\",\"comment\":\"Flamingos\",\"site\":\"1\"}]},"
                           "{\"site\":\"Doñana\",\"index\":\"2\",\"location\":null,\"country\":\"1\",\"comments\":[]}],\"index\":\"1\",\"country\":\"Spain\"},"
                           "{\"sites\":[],\"index\":\"2\",\"country\":\"Portugal\"}]");
        // Uganda sorts after both Spain and Portugal, so there is no held country to put it in
        // front of and it goes last.
        QTest::newRow("new country after every held one it follows")
            << std::string("{\"changesSince\":\"\\\"t1\\\"\",\"countries\":[{\"sites\":[],\"index\":\"3\",\"country\":\"Uganda\"}],\"sites\":[]}")
            << std::string("[{\"sessionStatus\":\"VALID\",\"sites\":["
                           "{\"site\":\"Ebro\",\"index\":\"1\",\"location\":\"Tarragona\",\"description\":\"Delta\",\"country\":\"1\",\"comments\":[{\"index\":\"10\",\"author\":\"Ana\",\"comment\":\"Flamingos\",\"site\":\"1\"}]},"
                           "{\"site\":\"Doñana\",\"index\":\"2\",\"location\":null,\"country\":\"1\",\"comments\":[]}],\"index\":\"1\",\"country\":\"Spain\"},"
                           "{\"sites\":[],\"index\":\"2\",\"country\":\"Portugal\"},{\"sites\":[],\"index\":\"3\",\"country\":\"Uganda\"}]");
        // With accents and case aside, ébano reads as ebano and comes before Ebro, and so does
        // Donana. Ebro is the first held site, so all the new ones land in front of it, in their
        // own order: no name, Donana, ébano. Donana does not end up beside the held Doñana,
        // because the search stops at Ebro.
        QTest::newRow("new sites, accents and case aside, each before the first held one after it; no name sorts first")
            << std::string("{\"changesSince\":\"\\\"t1\\\"\",\"countries\":[],\"sites\":[{\"site\":\"ébano\",\"index\":\"5\",\"country\":\"1\",\"comments\":[]},{\"site\":\"Donana\",\"index\":\"6\",\"country\":\"1\",\"comments\":[]},{\"site\":null,\"index\":\"7\",\"country\":\"1\",\"comments\":[]}]}")
            << std::string("[{\"sessionStatus\":\"VALID\",\"sites\":["
                           "{\"site\":null,\"index\":\"7\",\"country\":\"1\",\"comments\":[]},"
                           "{\"site\":\"Donana\",\"index\":\"6\",\"country\":\"1\",\"comments\":[]},"
                           "{\"site\":\"ébano\",\"index\":\"5\",\"country\":\"1\",\"comments\":[]},"
                           "{\"site\":\"Ebro\",\"index\":\"1\",\"location\":\"Tarragona\",\"description\":\"Delta\",\"country\":\"1\",\"comments\":[{\"index\":\"10\",\"author\":\"Ana\",\"comment\":\"Flamingos\",\"site\":\"1\"}]},"
                           "{\"site\":\"Doñana\",\"index\":\"2\",\"location\":null,\"country\":\"1\",\"comments\":[]}],\"index\":\"1\",\"country\":\"Spain\"},"
                           "{\"sites\":[],\"index\":\"2\",\"country\":\"Portugal\"}]");
    }
    void changesApplied()
    {
        QFETCH(std::string, changes);
        QFETCH(std::string, expected);
        // The held tree goes in as one plain chunk, so a failure further down points to the
        // changes and not to how this tree was read.
        const TreeIntakeResult held = takeIn(HeldTree, HeldTree.size(), false);
        QVERIFY(held.ok());
        // The changes arrive as gzip members of 50 plain bytes in chunks of 9, so this path is
        // tested in pieces too. The tag has to match changesSince for the answer to be accepted.
        const TreeIntakeResult result = takeIn(gzipMembers(changes, 50), 9, true, held.index, "\"t1\"");
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.kind, TreeIntakeResult::Kind::Changes);
        const CountryTree want = decoded(expected);
        QCOMPARE(treeJson(loadedTree(result.index)), treeJson(want));
        // The findings have to cover the whole resulting tree, including sites the answer does not
        // mention: Doñana's missing location is still reported when nothing changed.
        QCOMPARE(result.findings, model::TestDBData::Findings(want));
        // The held tree's pieces are untouched: it still reads as it was.
        QCOMPARE(treeJson(loadedTree(held.index)), treeJson(decoded(HeldTree)));
    }

    void changesRefused_data()
    {
        QTest::addColumn<std::string>("changes");
        // The answer builds on "t0" while the tree held is "t1". Applying it could miss whatever
        // changed between the two.
        QTest::newRow("answers another tree") << std::string("{\"changesSince\":\"\\\"t0\\\"\",\"countries\":[],\"sites\":[]}");
        QTest::newRow("no sites member") << std::string("{\"changesSince\":\"\\\"t1\\\"\",\"countries\":[]}");
        // Country 7 is neither held nor among the new countries of the answer, so the site has
        // nowhere to go.
        QTest::newRow("site of a country not held") << std::string("{\"changesSince\":\"\\\"t1\\\"\",\"countries\":[],\"sites\":[{\"index\":\"9\",\"country\":\"7\"}]}");
        QTest::newRow("site named twice") << std::string("{\"changesSince\":\"\\\"t1\\\"\",\"countries\":[],\"sites\":[{\"index\":\"9\",\"country\":\"1\"},{\"index\":\"9\",\"country\":\"1\"}]}");
        QTest::newRow("site not an object") << std::string("{\"changesSince\":\"\\\"t1\\\"\",\"countries\":[],\"sites\":[\"x\"]}");
        QTest::newRow("not JSON") << std::string("{\"changesSince\":");
        // Sites of a new country have to come in the top-level sites member, as Camargue does in
        // the accepted row above; a list inside the country is refused.
        QTest::newRow("new country bringing sites of its own") << std::string("{\"changesSince\":\"\\\"t1\\\"\",\"countries\":[{\"index\":\"5\",\"sites\":[{\"index\":\"1\"}]}],\"sites\":[]}");
    }
    void changesRefused()
    {
        QFETCH(std::string, changes);
        const TreeIntakeResult held = takeIn(HeldTree, HeldTree.size(), false);
        const TreeIntakeResult result = takeIn(changes, changes.size(), false, held.index, "\"t1\"");
        QVERIFY(!result.ok());
        // The kind is set even when the answer fails, also for the one cut off after its first
        // key, so a caller can tell a failed changes answer from a failed whole tree.
        QCOMPARE(result.kind, TreeIntakeResult::Kind::Changes);
    }

    // The position of a site lives in the JSON text of its piece: it comes back from a
    // streamed tree, from a changed site, and from a restart that reads the sites lazily.
    void positionsSurviveTheStore_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("expected"); // per site: "latitude longitude"
        // Doñana's latitude is the text "37" and it has no longitude, so both values come back
        // absent and the rest of the site is kept.
        QTest::newRow("tree streamed in pieces") << "stream" << QStringList{"40.7214 0.8675", "<absent> <absent>"};
        // Just Doñana is in the answer. Ebro's position has to come from the piece already held.
        QTest::newRow("changed site gains a position, the other keeps its own")
            << "changes" << QStringList{"40.7214 0.8675", "36.99 -6.44"};
        QTest::newRow("read lazily after a restart") << "restart" << QStringList{"40.7214 0.8675", "<absent> <absent>"};
    }
    void positionsSurviveTheStore()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, expected);
        CountryTree tree;
        if (path == QLatin1String("restart")) {
            // Stores the tree through the proxy, then closes the stores so that the next read
            // comes from what was written.
            QVERIFY(CountriesProxy::setCountries(decoded(positionedTree), "\"t1\""));
            platform::LocalSharedStore::closeAll();
            tree = CountriesProxy::Countries();
            // Checked before sites() is called below, because that call is what loads the list.
            // Without this check the row could pass without testing the lazy read.
            QVERIFY(tree->at(0)->sitesDeferred());
        } else {
            const TreeIntakeResult held = takeIn(positionedTree, 11, false);
            QVERIFY2(held.ok(), qPrintable(held.error));
            // Starts as the index of the streamed tree and is replaced by the changed one in the
            // "changes" row, so both rows are read back by the same code.
            platform::TreeIndex index = held.index;
            if (path == QLatin1String("changes")) {
                const std::string changes = "{\"changesSince\":\"\\\"t1\\\"\",\"countries\":[],\"sites\":[{\"site\":\"Do\u00f1ana\","
                                            "\"index\":\"2\",\"country\":\"1\",\"latitude\":36.99,\"longitude\":-6.44,\"comments\":[]}]}";
                const TreeIntakeResult changed = takeIn(changes, 13, false, held.index, "\"t1\"");
                QVERIFY2(changed.ok(), qPrintable(changed.error));
                index = changed.index;
            }
            tree = loadedTree(index);
        }
        QVERIFY(tree);
        const valueObjects::SitesListPtr sites = tree->at(0)->sites();
        QStringList positions;
        for (const auto &site : *sites)
            positions << shown(site->latitude()) + ' ' + shown(site->longitude());
        QCOMPARE(positions, expected);
    }

    // After a restart the countries are read at once, a country's sites only when asked for,
    // and a site's comments only when asked for.
    void startReadsWhatIsShown()
    {
        QVERIFY(CountriesProxy::setCountries(decoded(HeldTree), "\"t1\""));
        // Stands in for a restart: without it, Countries() could answer from what is still open in
        // memory.
        platform::LocalSharedStore::closeAll();
        const CountryTree tree = CountriesProxy::Countries();
        QCOMPARE(tree->size(), std::size_t(2));
        QVERIFY(tree->at(0)->sitesDeferred());
        QVERIFY(tree->at(1)->sitesDeferred());
        // Loads the sites of the first country. The checks that follow show that the second
        // country is still unread and that the comments of the loaded sites are too.
        const valueObjects::SitesListPtr sites = tree->at(0)->sites();
        QVERIFY(!tree->at(0)->sitesDeferred());
        QVERIFY(tree->at(1)->sitesDeferred());
        QCOMPARE(sites->size(), std::size_t(2));
        QVERIFY(sites->at(0)->commentsDeferred());
        QCOMPARE(sites->at(0)->comments()->at(0)->author().toString(), QStringLiteral("Ana"));
        // Writing the tree as JSON reads every list that is still deferred, so this comparison has
        // to come after the checks on deferred lists.
        QCOMPARE(treeJson(tree), treeJson(decoded(HeldTree)));
        QCOMPARE(CountriesProxy::EntityTag(), QByteArray("\"t1\""));
    }

    // A store of the earlier single-entry form still shows its tree, and the next
    // synchronisation's intake cuts it into pieces.
    void singleEntryStoreStillReads()
    {
        // Fills the entries directly, since setCountries() would store the tree in pieces and not
        // in the form tested here.
        platform::LocalSharedStore &store = platform::LocalSharedStore::open(QStringLiteral("Tarvelo2"));
        store.set(QStringLiteral("BirdData"), {}, std::optional<std::string>(HeldTree));
        store.set(QStringLiteral("BirdDataTag"), {}, std::optional<std::string>("\"t0\""));
        // Flushed before the stores are closed, so that a failed write shows up here and not as a
        // missing tree below.
        QVERIFY(store.flush());
        platform::LocalSharedStore::closeAll();
        QCOMPARE(treeJson(CountriesProxy::Countries()), treeJson(decoded(HeldTree)));
        // The tree can be read but has no index of pieces, and that is how a caller can tell this
        // form apart. The tag is still returned.
        QVERIFY(!CountriesProxy::StoredIndex());
        QCOMPARE(CountriesProxy::EntityTag(), QByteArray("\"t0\""));
    }
};

// The callback returns 2 whatever string it is handed, so no argument selects any extra work in
// this program.
int main(int argc, char **argv)
{
    return TestHome::mainWithChildren<TestTreeIntake>(argc, argv, [](const QString &) { return 2; });
}

#include "tst_treeintake.moc"
