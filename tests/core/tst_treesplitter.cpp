/*
 * Tests a splitter that takes a JSON array of country objects in chunks and hands over each site
 * by itself, then the country with its sites array emptied, so no piece holds the whole tree. The
 * split helper drives one run: it feeds a cut input to a fresh splitter whose handler is a
 * Recorder, and returns the recorded pieces, the error and the byte count. Both tree tables run
 * each row through the cuts that chunkings makes, so the result must not depend on where a chunk
 * ends. The remaining tests stop the splitter from its handler and check splitSite, which parts a
 * complete site from its comments.
 */
#include "localstore/TreeSplitter.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

using platform::TreeSplitter;

namespace {

using Pieces = std::vector<std::string>;

// JSON of the tables below, written with ' for " (moc 6.4 misreads raw string literals).
std::string j(const char *text)
{
    std::string json(text);
    // Each single quote is swapped, so a text can't contain a real apostrophe. An escaped JSON
    // quote is written \\' in the C++ source, which gives a backslash and a double quote here.
    std::replace(json.begin(), json.end(), '\'', '"');
    return json;
}
QByteArray jb(const char *text) { return QByteArray::fromStdString(j(text)); }

// Writes down what the splitter hands over, one line per piece, and can stop it.
class Recorder : public TreeSplitter::Handler
{
public:
    Pieces pieces;
    // The zero-based number of the site to stop at. The count never reaches -1, so by default
    // nothing stops.
    int stopAtSite = -1;
    int sites = 0;

    bool site(std::string_view json) override
    {
        pieces.push_back("site " + std::string(json));
        // The piece is recorded before the answer is given, so the site that stops the run is
        // still in the list. The count is compared before it goes up: with stopAtSite at 1, the
        // second site returns false.
        return sites++ != stopAtSite;
    }
    // Called after the country's sites. sitesAt is the offset in head just behind the '[' of the
    // emptied sites array, where the sites would go back in, or npos when the country has no such
    // array.
    bool country(std::string head, std::size_t sitesAt) override
    {
        // The head is meant to go to a parser in place: room behind it, zeroed.
        if (head.capacity() < head.size() + TreeSplitter::SpareBytes)
            pieces.push_back("head without room");
        // A failed check adds a piece of its own, which matches no expected list, so the
        // comparison in the test fails and shows the reason.
        for (std::size_t i = 0; i < TreeSplitter::SpareBytes; ++i)
            if (head.data()[head.size() + i] != '\0')
                pieces.push_back("head room not zeroed");
        // A missing offset is written as "-", which keeps a null or absent sites member apart from
        // an empty array and avoids printing the huge value of npos.
        pieces.push_back("country " + (sitesAt == std::string::npos ? std::string("-") : std::to_string(sitesAt)) + " " + head);
        return true;
    }
};

// The result of one run, copied out because the recorder and the splitter end with split.
struct Outcome {
    Pieces pieces;
    bool ok = false;
    std::string error;
    std::uint64_t bytesRead = 0;
};

// Feeds the input in chunks of the given sizes (the last one takes the rest), then finishes.
Outcome split(std::string_view input, const std::vector<std::size_t> &sizes, std::size_t maxPiece)
{
    // Declared before the splitter that is given it, so it is destroyed after it.
    Recorder recorder;
    TreeSplitter splitter(recorder, maxPiece);
    std::size_t at = 0;
    bool going = true;
    // A size beyond the input is clipped, and sizes left over once the input is used up are
    // dropped. A size of 0 does feed an empty chunk. With empty input nothing is fed at all, and
    // finish alone decides.
    for (std::size_t size : sizes) {
        if (!going || at >= input.size())
            break;
        size = std::min(size, input.size() - at);
        going = splitter.feed(input.substr(at, size));
        at += size;
    }
    if (going && at < input.size())
        going = splitter.feed(input.substr(at));
    // After a refused feed, finish is not called, so the error reported is the one that feed left.
    const bool ok = going && splitter.finish();
    return {recorder.pieces, ok, splitter.error(), splitter.bytesRead()};
}

// Ways to cut the input: whole, a byte at a time, in two at every byte, and at random.
std::vector<std::pair<QString, std::vector<std::size_t>>> chunkings(std::size_t length)
{
    // An input of n bytes gives n + 23 ways: whole, single bytes, n + 1 cuts and 20 random lists.
    // The 1031 bytes of the "nested too deep" row are thus split 1054 times, so long rows cost
    // time quickly.
    std::vector<std::pair<QString, std::vector<std::size_t>>> ways;
    ways.emplace_back(QStringLiteral("whole"), std::vector<std::size_t>{length});
    ways.emplace_back(QStringLiteral("byte by byte"), std::vector<std::size_t>(length, 1));
    // Both ends are included: a cut at 0 starts with an empty chunk, and a cut at the length puts
    // everything in the first. The second size is the full length, which split clips to what
    // remains.
    for (std::size_t cut = 0; cut <= length; ++cut)
        ways.emplace_back(QStringLiteral("cut at %1").arg(cut), std::vector<std::size_t>{cut, length});
    // Fixed seeds make the cuts repeatable, and the seed is in the name, so a failure can be run
    // again.
    for (quint32 seed = 1; seed <= 20; ++seed) {
        QRandomGenerator random(seed);
        std::vector<std::size_t> sizes;
        for (std::size_t total = 0; total < length;) {
            // The upper bound is exclusive, giving chunks of 1 to 8 bytes. The lower bound of 1
            // matters: a size of 0 would not bring the total closer to the length.
            sizes.push_back(random.bounded(1, 9));
            total += sizes.back();
        }
        ways.emplace_back(QStringLiteral("random seed %1").arg(seed), sizes);
    }
    return ways;
}

// Puts one piece on a line for the failure messages.
QString show(const Pieces &pieces)
{
    QStringList lines;
    for (const std::string &piece : pieces)
        lines << QString::fromStdString(piece);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Lets a list of pieces be a column of a test table. The macro specialises a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Pieces)

// The streaming splitter on its own: the pieces it hands over, at any chunking, and what it refuses.
class TestTreeSplitter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this table with the test of the same name without "_data". The expected list
    // is in the order of the calls: a country's sites first, then the country. The value called
    // unbounded is the splitter's default limit, not the absence of one.
    void everyChunkingGivesTheSamePieces_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<Pieces>("expected");
        QTest::addColumn<int>("maxPiece");
        const int unbounded = int(TreeSplitter::DefaultMaxPieceBytes);

        QTest::newRow("empty tree") << QByteArray("[]") << Pieces{} << unbounded;
        QTest::newRow("empty tree in whitespace") << QByteArray(" \r\n\t[ \n ]\n") << Pieces{} << unbounded;
        // The offset 22 is the length of {"index":"1","sites":[ and so points at the closing
        // bracket of the emptied array.
        QTest::newRow("two countries with sites")
            << jb("[{'index':'1','sites':[{'index':'11'},{'index':'12','comments':[]}]},{'index':'2','sites':[{}]}]")
            << Pieces{j("site {'index':'11'}"), j("site {'index':'12','comments':[]}"),
                      j("country 22 {'index':'1','sites':[]}"), "site {}", j("country 22 {'index':'2','sites':[]}")}
            << unbounded;
        // Whitespace inside a site or between a country's members is kept, while whitespace
        // between the sites goes away with them. The head up to its '[' is { "sites" : [ with 13
        // bytes.
        QTest::newRow("whitespace everywhere")
            << QByteArray(" \n[ \t{ \"sites\" : [ {\"a\" : 1} ,\n{ } ] , \"x\" : 1 } , { }\r\n]\r\n")
            << Pieces{j("site {'a' : 1}"), "site { }", j("country 13 { 'sites' : [] , 'x' : 1 }"), "country - { }"}
            << unbounded;
        // A null stays in the head as it was and gives no offset, unlike the empty array further
        // down, which gives 10.
        QTest::newRow("sites null") << jb("[{'index':'3','sites':null,'n':1}]")
                                    << Pieces{j("country - {'index':'3','sites':null,'n':1}")} << unbounded;
        QTest::newRow("sites null with space") << jb("[{'sites' : null }]")
                                               << Pieces{j("country - {'sites' : null }")} << unbounded;
        QTest::newRow("sites missing") << jb("[{'index':'4'}]") << Pieces{j("country - {'index':'4'}")} << unbounded;
        QTest::newRow("sites empty") << jb("[{'sites':[],'index':'5'}]")
                                     << Pieces{j("country 10 {'sites':[],'index':'5'}")} << unbounded;
        QTest::newRow("sites empty with space inside") << QByteArray("[{\"sites\":[ \n ]}]")
                                                       << Pieces{j("country 10 {'sites':[]}")} << unbounded;
        // Brackets, commas and colons inside strings must not count as structure, and an escaped
        // quote must not end a string. The text ending in two backslashes checks the reverse: the
        // quote behind an escaped backslash does end it.
        QTest::newRow("strings hold brackets, quotes and escapes")
            << jb("[{'name':'a}]\\'[{,:','sites':[{'c':'}\\']\\\\','d':[']',{'e':'{'}]}],'tail':'\\\\'}]")
            << Pieces{j("site {'c':'}\\']\\\\','d':[']',{'e':'{'}]}"), j("country 29 {'name':'a}]\\'[{,:','sites':[],'tail':'\\\\'}")}
            << unbounded;
        QTest::newRow("key spelt with escapes")
            << jb("[{'\\u0073ites':[{'a':1}],'sit\\u0065s2':{'x':[]}}]")
            << Pieces{j("site {'a':1}"), j("country 15 {'\\u0073ites':[],'sit\\u0065s2':{'x':[]}}")} << unbounded;
        // The first key decodes to sites followed by a quote. It keeps its array and does not make
        // the real sites member a second one.
        QTest::newRow("key with an escaped quote is not sites")
            << jb("[{'sites\\'':[1,2],'sites':[]}]") << Pieces{j("country 26 {'sites\\'':[1,2],'sites':[]}")}
            << unbounded;
        QTest::newRow("keys that only look like sites")
            << jb("[{'site':[1],'Sites':'x','sitess':null,'':2}]")
            << Pieces{j("country - {'site':[1],'Sites':'x','sitess':null,'':2}")} << unbounded;
        QTest::newRow("nested values and scalars in a country")
            << jb("[{'map':{'a':[1,{'b':']'}]},'sites':[{'s':{'t':[[]]}}],'n':-1.5e3,'t':true,'z':null}]")
            << Pieces{j("site {'s':{'t':[[]]}}"), j("country 36 {'map':{'a':[1,{'b':']'}]},'sites':[],'n':-1.5e3,'t':true,'z':null}")}
            << unbounded;
        // Offsets count bytes: the ñ takes two, which makes the offset 30 rather than 29. The cuts
        // also fall inside these characters.
        QTest::newRow("UTF-8 passes through")
            << jb("[{'country':'Doñana','sites':[{'site':'Monfragüe 🦅'}]}]")
            << Pieces{j("site {'site':'Monfragüe 🦅'}"), j("country 30 {'country':'Doñana','sites':[]}")} << unbounded;
        // The limit is inclusive: {"a":"0123456789"} has exactly 18 bytes.
        QTest::newRow("site exactly at the bound") << jb("[{'sites':[{'a':'0123456789'}]}]")
                                                   << Pieces{j("site {'a':'0123456789'}"), j("country 10 {'sites':[]}")} << 18;
        // The sites don't count towards the country's size. The head {"n":"0","sites":[]} has 20
        // bytes and passes, though the country with its site has 38.
        QTest::newRow("country exactly at the bound") << jb("[{'n':'0','sites':[{'a':'0123456789'}]}]")
                                                      << Pieces{j("site {'a':'0123456789'}"), j("country 18 {'n':'0','sites':[]}")}
                                                      << 20;
    }

    void everyChunkingGivesTheSamePieces()
    {
        QFETCH(QByteArray, input);
        QFETCH(Pieces, expected);
        QFETCH(int, maxPiece);
        // The view borrows the bytes of input, which has to stay alive and unchanged through the
        // loop.
        const std::string_view bytes(input.constData(), std::size_t(input.size()));
        for (const auto &[name, sizes] : chunkings(bytes.size())) {
            const Outcome outcome = split(bytes, sizes, std::size_t(maxPiece));
            QVERIFY2(outcome.ok, qPrintable(name + QStringLiteral(": ") + QString::fromStdString(outcome.error)));
            QVERIFY2(outcome.pieces == expected, qPrintable(name + QStringLiteral(":\n") + show(outcome.pieces)
                                                            + QStringLiteral("\nexpected:\n") + show(expected)));
            // On success the count covers the whole input, including whitespace after the closing
            // bracket.
            QCOMPARE(outcome.bytesRead, std::uint64_t(bytes.size()));
        }
    }

    // The full message is compared, position included. Positions are zero-based and count from the
    // start of the input, not of the chunk. When the input ends early, the position is its length.
    void malformedTreesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("maxPiece");
        const int unbounded = int(TreeSplitter::DefaultMaxPieceBytes);

        QTest::newRow("no bytes") << QByteArray() << "the country tree is empty at byte 0" << unbounded;
        QTest::newRow("only whitespace") << QByteArray(" \n") << "the country tree is empty at byte 2" << unbounded;
        QTest::newRow("an object, not an array") << jb("{'a':1}")
                                                 << "the country tree is not a JSON array: found '{' at byte 0" << unbounded;
        // A byte order mark is not skipped, and its first byte is shown as a hex number instead of
        // a character.
        QTest::newRow("a byte order mark") << QByteArray("\xef\xbb\xbf[]")
                                           << "the country tree is not a JSON array: found byte 0xef at byte 0" << unbounded;
        QTest::newRow("trailing junk") << QByteArray("[] x") << "unexpected 'x' after the country tree at byte 3" << unbounded;
        QTest::newRow("a second array") << QByteArray("[][]") << "unexpected '[' after the country tree at byte 2" << unbounded;
        QTest::newRow("country that is not an object") << QByteArray("[1]")
                                                       << "expected a country object or ']', found '1' at byte 1" << unbounded;
        QTest::newRow("comma before the end of the countries")
            << QByteArray("[{},]") << "expected a country object after ',', found ']' at byte 4" << unbounded;
        QTest::newRow("no comma between countries") << QByteArray("[{} {}]")
                                                    << "expected ',' or ']' after a country, found '{' at byte 4" << unbounded;
        QTest::newRow("key that is not a string") << QByteArray("[{a:1}]")
                                                  << "expected a key or '}' in a country, found 'a' at byte 2" << unbounded;
        QTest::newRow("comma before the end of a country")
            << jb("[{'a':1,}]") << "expected a key after ',' in a country, found '}' at byte 8" << unbounded;
        QTest::newRow("no colon") << jb("[{'a' 1}]") << "expected ':' after a country's key, found '1' at byte 6"
                                  << unbounded;
        QTest::newRow("no value") << jb("[{'a':}]") << "expected a value in a country, found '}' at byte 6" << unbounded;
        QTest::newRow("no comma between members")
            << jb("[{'a':1 'b':2}]") << "expected ',' or '}' after a country's member, found '\"' at byte 8" << unbounded;
        QTest::newRow("invalid escape in a key") << jb("[{'\\x':1}]")
                                                 << "an invalid escape in a country's key at byte 4" << unbounded;
        // The position is that of the first character that is no hex digit: the backslash is byte
        // 3 and the g is byte 7.
        QTest::newRow("short unicode escape in a key") << jb("[{'\\u00g':1}]")
                                                       << "an invalid escape in a country's key at byte 7" << unbounded;
        QTest::newRow("site that is not an object") << jb("[{'sites':[1]}]")
                                                    << "a site that is not an object: found '1' at byte 11" << unbounded;
        QTest::newRow("site that is a string") << jb("[{'sites':[{},'{}']}]")
                                               << "a site that is not an object: found '\"' at byte 14" << unbounded;
        QTest::newRow("site that is an array") << jb("[{'sites':[[]]}]")
                                               << "a site that is not an object: found '[' at byte 11" << unbounded;
        QTest::newRow("comma before the end of the sites") << jb("[{'sites':[{},]}]")
                                                           << "a ',' before the end of the sites at byte 14" << unbounded;
        QTest::newRow("no comma between sites") << jb("[{'sites':[{} {}]}]")
                                                << "expected ',' or ']' after a site, found '{' at byte 14" << unbounded;
        QTest::newRow("sites a string") << jb("[{'sites':'x'}]")
                                        << "a country's sites hold '\"' where null or an array is expected at byte 10" << unbounded;
        QTest::newRow("sites an object") << jb("[{'sites':{}}]")
                                         << "a country's sites hold '{' where null or an array is expected at byte 10" << unbounded;
        QTest::newRow("sites true") << jb("[{'sites':true}]")
                                    << "a country's sites hold 't' where null or an array is expected at byte 10" << unbounded;
        // The literal is matched one character at a time, so the error names the first that
        // differs, here the '}' at byte 13, and not the start of the value.
        QTest::newRow("sites a misspelt null") << jb("[{'sites':nul}]")
                                               << "a country's sites hold '}' where null or an array is expected at byte 13"
                                               << unbounded;
        // The null itself is complete at byte 13, so the x is refused as something after a member,
        // with a different message from the row above.
        QTest::newRow("sites null and more") << jb("[{'sites':nullx}]")
                                             << "expected ',' or '}' after a country's member, found 'x' at byte 14" << unbounded;
        // The position is that of the second key's opening quote, although the key can be
        // recognised only once it has been read to its end.
        QTest::newRow("a second sites member") << jb("[{'sites':[],'sites':null}]")
                                               << "a second sites member in one country at byte 13" << unbounded;
        // A null counts as the first sites member too, and the escaped spelling does not hide the
        // second.
        QTest::newRow("a second sites member spelt with an escape")
            << jb("[{'sites':null,'\\u0073ites':[]}]") << "a second sites member in one country at byte 15" << unbounded;
        QTest::newRow("mismatched bracket in a site") << jb("[{'sites':[{'a':[1}]}]")
                                                      << "a mismatched '}' at byte 18" << unbounded;
        QTest::newRow("mismatched bracket in a member") << jb("[{'a':{'b':1]}]") << "a mismatched ']' at byte 12"
                                                        << unbounded;
        // The depth is counted within the member's value, without the outer array and the country.
        // The brackets start at byte 6, so 1024 are accepted and the 1025th, at byte 6 + 1024 =
        // 1030, is refused.
        QTest::newRow("nested too deep") << jb("[{'a':") + QByteArray(1025, '[')
                                         << "nested deeper than 1024 levels at byte 1030" << unbounded;
        QTest::newRow("truncated inside a site") << jb("[{'sites':[{'a':'b'")
                                                 << "the country tree ends early, inside a site, at byte 19" << unbounded;
        QTest::newRow("unterminated string in a site") << jb("[{'sites':[{'a':'b}]}]")
                                                       << "the country tree ends early, inside a site, at byte 22" << unbounded;
        // Between or after the sites, the splitter is back inside the country, so the message no
        // longer speaks of a site.
        QTest::newRow("truncated after the sites") << jb("[{'sites':[{}]")
                                                   << "the country tree ends early, inside a country, at byte 14" << unbounded;
        QTest::newRow("truncated between sites") << jb("[{'sites':[{},")
                                                 << "the country tree ends early, inside a country, at byte 14" << unbounded;
        QTest::newRow("unterminated key") << jb("[{'sit") << "the country tree ends early, inside a country, at byte 6"
                                          << unbounded;
        QTest::newRow("truncated between countries") << QByteArray("[{},") << "the country tree ends early at byte 4" << unbounded;
        // The second site has 19 bytes, one too many. The position is where the piece starts, not
        // where it passes the limit.
        QTest::newRow("site over the bound") << jb("[{'sites':[{},{'a':'01234567890'}]}]")
                                             << "a site larger than 18 bytes, starting at byte 14" << 18;
        QTest::newRow("country over the bound") << jb("[{'n':'01','sites':[{'a':'0123456789'}]}]")
                                                << "a country larger than 20 bytes without its sites, starting at byte 1" << 20;
        // The limit is passed at the site's 19th byte, before the mismatched bracket at its 24th.
        // The size error must win even when both arrive in one chunk, or the message would depend
        // on the cut.
        QTest::newRow("site over the bound, broken past it") << jb("[{'sites':[{'a':'0123456789012345'],")
                                                            << "a site larger than 18 bytes, starting at byte 11" << 18;
        QTest::newRow("country over the bound, broken past it") << jb("[{'n':'0123456789012345678'x")
                                                               << "a country larger than 20 bytes without its sites, starting at byte 1"
                                                               << 20;
        // The string never ends, yet the size is reported and not an early end: the limit applies
        // while a piece is still growing, which bounds what is held in memory.
        QTest::newRow("unterminated country over the bound") << jb("[{'n':'0123456789012345678901234567890")
                                                             << "a country larger than 20 bytes without its sites, starting at byte 1"
                                                             << 20;
    }

    void malformedTreesAreRefused()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, error);
        QFETCH(int, maxPiece);
        const std::string_view bytes(input.constData(), std::size_t(input.size()));
        // The same refusal however the answer is cut.
        for (const auto &[name, sizes] : chunkings(bytes.size())) {
            const Outcome outcome = split(bytes, sizes, std::size_t(maxPiece));
            QVERIFY2(!outcome.ok, qPrintable(name));
            QCOMPARE(QString::fromStdString(outcome.error), error);
        }
    }

    // A stop by the handler is not an error: stopped() is true and the error stays empty. Later
    // calls to feed and finish return false and hand over nothing more.
    void aHandlerStopsTheSplitter()
    {
        Recorder recorder;
        recorder.stopAtSite = 1;
        TreeSplitter splitter(recorder);
        QVERIFY(!splitter.feed(j("[{'sites':[{'a':1},{'b':2},{'c':3}]},{}]")));
        QVERIFY(splitter.stopped());
        QVERIFY(splitter.error().empty());
        QVERIFY(!splitter.feed("]"));
        QVERIFY(!splitter.finish());
        QCOMPARE(recorder.pieces, (Pieces{j("site {'a':1}"), j("site {'b':2}")}));
        // The count ends right behind the stopping site, although the chunk went on: 11 bytes up
        // to the sites' '[', then 7 for the first site, 1 for the comma and 7 for the second. The
        // later feed adds nothing.
        QCOMPARE(splitter.bytesRead(), std::uint64_t(26));
    }

    // The head keeps an emptied comments array, and comments holds what stood between its
    // brackets. A commentsAt of -1 in the table stands for npos, meaning there is no comments
    // array.
    void siteSplitsAroundItsComments_data()
    {
        QTest::addColumn<QByteArray>("site");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("commentsAt");
        QTest::addColumn<QByteArray>("comments");

        QTest::newRow("comments between members")
            << jb("{'a':1,'comments':[{'x':']'},{}],'b':[2]}") << jb("{'a':1,'comments':[],'b':[2]}") << 19
            << jb("{'x':']'},{}");
        QTest::newRow("comments null") << jb("{'comments':null}") << jb("{'comments':null}") << -1
                                       << QByteArray();
        QTest::newRow("no comments member") << jb("{'site':'x'}") << jb("{'site':'x'}") << -1 << QByteArray();
        QTest::newRow("no members") << QByteArray("{ }") << QByteArray("{ }") << -1 << QByteArray();
        // Null and an empty array both give empty comments. What tells them apart is the offset:
        // 13 here, none for null.
        QTest::newRow("comments empty") << jb("{'comments':[]}") << jb("{'comments':[]}") << 13 << QByteArray();
        QTest::newRow("key spelt with an escape") << jb("{'c\\u006fmments':[1]}")
                                                  << jb("{'c\\u006fmments':[]}") << 18 << QByteArray("1");
        // Unlike the whitespace between a country's sites, whitespace inside the comments array is
        // handed over, so the site can be put together again byte for byte.
        QTest::newRow("whitespace kept") << QByteArray("{ \"comments\" : [ 1 ,\n2 ] }") << jb("{ 'comments' : [] }") << 16
                                         << QByteArray(" 1 ,\n2 ");
        QTest::newRow("keys that only look like comments")
            << jb("{'comments2':[1],'comment':[2]}") << jb("{'comments2':[1],'comment':[2]}") << -1
            << QByteArray();
        QTest::newRow("strings with brackets before the comments")
            << jb("{'d':'\\'[]{}','comments':[']\\\\']}") << jb("{'d':'\\'[]{}','comments':[]}") << 26
            << jb("']\\\\'");
    }

    void siteSplitsAroundItsComments()
    {
        QFETCH(QByteArray, site);
        QFETCH(QByteArray, head);
        QFETCH(int, commentsAt);
        QFETCH(QByteArray, comments);
        const auto split = platform::splitSite(std::string_view(site.constData(), std::size_t(site.size())));
        // The result has to be checked before it is used, since splitSite returns an empty one for
        // a site it refuses.
        QVERIFY(split);
        QCOMPARE(QByteArray::fromStdString(split->head), head);
        QCOMPARE(split->commentsAt, commentsAt < 0 ? std::string::npos : std::size_t(commentsAt));
        QCOMPARE(QByteArray::fromStdString(split->comments), comments);
        // Putting the comments back at the offset must give the original site exactly. With
        // {"comments":[1]}, the head is cut after 13 bytes and the 1 goes between its brackets.
        if (commentsAt >= 0)
            QCOMPARE(QByteArray::fromStdString(split->head.substr(0, split->commentsAt) + split->comments
                                               + split->head.substr(split->commentsAt)),
                     site);
    }

    // splitSite gives no message, so these rows carry no reason and the test checks only that
    // there is no result.
    void malformedSitesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("site");
        QTest::newRow("no bytes") << QByteArray();
        QTest::newRow("an array") << QByteArray("[1]");
        // As with sites in a country, a null counts as a comments member, so it makes a second one
        // wherever it stands.
        QTest::newRow("a second comments member") << jb("{'comments':[],'comments':null}");
        QTest::newRow("a second comments member spelt with an escape") << jb("{'comments':null,'\\u0063omments':[]}");
        QTest::newRow("comments a string") << jb("{'comments':'[]'}");
        QTest::newRow("comments an object") << jb("{'comments':{}}");
        QTest::newRow("truncated comments") << jb("{'comments':[{}");
        QTest::newRow("mismatched bracket in the comments") << jb("{'comments':[}]}");
        QTest::newRow("unterminated string") << jb("{'a':'b}");
        // The input has to be one object and nothing else but whitespace.
        QTest::newRow("junk after the object") << QByteArray("{} x");
        QTest::newRow("no colon") << jb("{'a' 1}");
        QTest::newRow("no value") << jb("{'a':}");
        QTest::newRow("comma before the end") << jb("{'a':1,}");
        QTest::newRow("invalid escape in a key") << jb("{'\\q':1}");
        QTest::newRow("null and more") << jb("{'comments':nullx}");
    }

    void malformedSitesAreRefused()
    {
        QFETCH(QByteArray, site);
        QVERIFY(!platform::splitSite(std::string_view(site.constData(), std::size_t(site.size()))));
    }
};

// Runs with a core application, so no display is needed. The moc output has to be included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTreeSplitter)
#include "tst_treesplitter.moc"
