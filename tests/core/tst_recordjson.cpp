/*
 * Pins the exact JSON text that RecordJson writes for record trees and checks that JsonFilter
 * reads it back without loss. Literal comparisons fix field order, escapes and number form. The
 * round-trip tests write a tree, decode the text, write the decoded tree and compare the two
 * texts, which works because absent fields are written as null instead of being skipped. Tests
 * share no state, since each one builds its own records, and QTest runs a test once per row of the
 * function with the same name plus _data.
 */
#include "valueObjects/RecordJson.h"

#include "services/tarvelo/JsonFilter.h"
#include "valueObjects/Comments.h"
#include "valueObjects/Countries.h"
#include "valueObjects/SetSightingReturn.h"
#include "valueObjects/Sites.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include <cstring>
#include <limits>

using namespace valueObjects;
using services::tarvelo::JsonFilter;

namespace {
// The size is passed along because a text may hold a NUL byte, where a plain char pointer would
// end the copy early.
QByteArray bytes(const std::string &s) { return QByteArray(s.data(), qsizetype(s.size())); }

// A tree with the awkward cases: escapes, control characters, non-ASCII text, absent
// against empty texts and lists, an untyped date, a text list with an absent element.
CountryTree awkwardTree()
{
    auto comment = std::make_shared<Comments>();
    comment->setAuthor(Text("Ana \"la\" ornit\xC3\xB3loga"));
    comment->setComment(Text("line1\nline2\ttab \\ slash / \x01\x1f end \xF0\x9F\xA6\x85"));
    comment->setDate(Text(""));
    comment->setIndex(Text("101"));

    auto bare = std::make_shared<Comments>(); // every field absent

    auto site = std::make_shared<Sites>();
    // The literal is split because a hex escape swallows each hex digit that follows, so the "a"
    // of "ana" would otherwise become part of \xB1.
    site->setSite(Text("Do\xC3\xB1" "ana"));
    site->setLocation(Text(""));
    // This setter takes JSON source, not plain text, so an object with a mixed array must survive
    // as nested JSON and not as a quoted string.
    site->setDateJson(Text(R"({"from":"2012","n":[1,2.5,true,null]})"));
    site->setComments(std::vector<CommentsPtr>{comment, bare});
    site->setCountry(Text("1"));
    site->setLatitude(37.0133);
    // -6.4375 is exactly -103/16 in binary while 37.0133 has no exact form, so both kinds of
    // fraction are covered.
    site->setLongitude(-6.4375);

    auto emptySite = std::make_shared<Sites>();
    emptySite->setComments(std::vector<CommentsPtr>{}); // empty, not absent

    auto spain = std::make_shared<Countries>();
    spain->setCountry(Text("Spain"));
    spain->setIndex(Text("1"));
    // Three states side by side: a filled text, an absent one that is written as null, and an
    // empty one that is written as "".
    spain->setComments(std::vector<Text>{Text("a"), Text(), Text("")});
    spain->setSites(std::vector<SitesPtr>{site, emptySite});

    auto portugal = std::make_shared<Countries>(); // sites absent
    portugal->setCountry(Text("Portugal"));

    // The order matters: the round-trip test reads Spain at index 0 and Portugal at index 1.
    return CountriesList::create({spain, portugal});
}
} // namespace

class TestRecordJson : public QObject
{
    Q_OBJECT

private slots:
    void writesDataFieldsInDeclaredOrder()
    {
        auto comment = std::make_shared<Comments>();
        comment->setAuthor(Text("Ana"));
        auto site = std::make_shared<Sites>();
        site->setComments(std::vector<CommentsPtr>{comment});
        // The inner quotes belong to the value: the field holds the JSON string "1 May", which
        // appears in the output as it stands, without a second layer of quotes.
        site->setDateJson(Text("\"1 May\""));
        QCOMPARE(bytes(RecordJson::writeSites(*SitesList::create({site}))),
                 QByteArray(R"([{"sessionStatus":null,"site":null,"index":null,"location":null,"description":null,)"
                            R"("mapURL":null,"_explicitType":null,"date":"1 May","comments":[{"sessionStatus":null,)"
                            R"("site":null,"author":"Ana","index":null,"_explicitType":null,"comment":null,"date":null}],)"
                            R"("country":null,"observations":null,"latitude":null,"longitude":null}])"));

        auto country = std::make_shared<Countries>();
        QCOMPARE(bytes(RecordJson::writeCountries(*CountriesList::create({country}))),
                 QByteArray(R"([{"site":null,"comments":null,"sessionStatus":null,"sites":null,"index":null,)"
                            R"("mapURL":null,"_explicitType":null,"country":null}])"));
        // A null tree and an empty list stay distinct in the output: null against [].
        QCOMPARE(bytes(RecordJson::writeTree(nullptr)), QByteArray("null"));
        QCOMPARE(bytes(RecordJson::writeTree(CountriesList::create())), QByteArray("[]"));
    }

    void escapesTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("json");

        QTest::newRow("plain") << QByteArray("Coto") << QByteArray(R"("Coto")");
        QTest::newRow("empty") << QByteArray("") << QByteArray(R"("")");
        QTest::newRow("quote and backslash") << QByteArray("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("named control characters") << QByteArray("\n\r\t\b\f") << QByteArray("\"\\n\\r\\t\\b\\f\"");
        QTest::newRow("other control characters") << QByteArray("\x01\x1f", 2) << QByteArray("\"\\u0001\\u001f\"");
        // The explicit length 3 keeps the bytes after the NUL, because the constructor without a
        // length would stop at "a".
        QTest::newRow("nul byte") << QByteArray("a\0b", 3) << QByteArray("\"a\\u0000b\"");
        QTest::newRow("slash and DEL pass") << QByteArray("/\x7f") << QByteArray("\"/\x7f\"");
        QTest::newRow("valid UTF-8 passes") << QByteArray("\xC3\xB1\xE2\x82\xAC\xF0\x9F\x90\xA6") << QByteArray("\"\xC3\xB1\xE2\x82\xAC\xF0\x9F\x90\xA6\"");
        // \xEF\xBF\xBD is U+FFFD, the replacement character, in UTF-8. The valid neighbours "a"
        // and "b" must be kept.
        QTest::newRow("invalid byte is replaced") << QByteArray("a\xFF" "b") << QByteArray("\"a\xEF\xBF\xBD" "b\"");
        // Replacement goes byte by byte, not once per broken sequence: two stray bytes give two
        // replacement characters.
        QTest::newRow("truncated sequence is replaced") << QByteArray("\xE2\x82") << QByteArray("\"\xEF\xBF\xBD\xEF\xBF\xBD\"");
        // These three bytes would decode to U+D800, a surrogate, which UTF-8 forbids even though
        // the bit pattern looks well formed. Each of the three bytes is replaced.
        QTest::newRow("encoded surrogate is replaced") << QByteArray("\xED\xA0\x80") << QByteArray("\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
        QTest::newRow("long plain text") << QByteArray("abcdefghijklmnopqrstuvwxyz0123456789") << QByteArray("\"abcdefghijklmnopqrstuvwxyz0123456789\"");
        QTest::newRow("escapes deep in a long text") << QByteArray("abcdefgh\"ijklmnop\\qrstuvw\n") << QByteArray("\"abcdefgh\\\"ijklmnop\\\\qrstuvw\\n\"");
        // Seven letters put \xC3 at offset 7 and \xB1 at offset 8, so the pair straddles the
        // boundary. Seven more letters make the four-byte sequence start at offset 16.
        QTest::newRow("sequence across an 8-byte boundary") << QByteArray("abcdefg\xC3\xB1hijklmn\xF0\x9F\x90\xA6") << QByteArray("\"abcdefg\xC3\xB1hijklmn\xF0\x9F\x90\xA6\"");
        QTest::newRow("invalid byte in a long text") << QByteArray("abcdefghij\x80klmnopqrstuvwxyz") << QByteArray("\"abcdefghij\xEF\xBF\xBDklmnopqrstuvwxyz\"");
        // The sixteen letters fill offsets 0 to 15, so the broken sequence begins at offset 16
        // with only two of its four bytes present.
        QTest::newRow("truncated sequence at the end of a long text") << QByteArray("abcdefghijklmnop\xF0\x9F") << QByteArray("\"abcdefghijklmnop\xEF\xBF\xBD\xEF\xBF\xBD\"");
        QTest::newRow("control character next to invalid byte") << QByteArray("\n\xFF") << QByteArray("\"\\n\xEF\xBF\xBD\"");
    }
    void escapesTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, json);
        // appendString adds the surrounding quotes itself, so starting from an empty string leaves
        // exactly the JSON literal to compare.
        std::string out;
        RecordJson::appendString(out, {text.constData(), std::size_t(text.size())});
        QCOMPARE(bytes(out), json);
        QJsonParseError error{};
        // The brackets are needed because a QJsonDocument holds an array or an object at its top
        // level, not a bare string.
        QJsonDocument::fromJson("[" + json + "]", &error); // an independent parser accepts it
        QCOMPARE(error.error, QJsonParseError::NoError);
    }

    void roundTripGivesAnEqualTree()
    {
        const CountryTree tree = awkwardTree();
        const std::string json = RecordJson::writeTree(tree);
        const auto decoded = JsonFilter::decodeCountries(json);
        QVERIFY2(decoded.ok(), qPrintable(decoded.error));
        // The writer puts every data field out, so equal output means equal trees.
        QCOMPARE(bytes(RecordJson::writeTree(decoded.value)), bytes(json));

        // Equal texts alone would not notice a loss that the first write had already made, such as
        // absent turned into empty, so the decoded values are also checked one by one.
        const Countries &spain = *decoded.value->at(0);
        QVERIFY(spain.comments()->at(1).isAbsent());
        QVERIFY(spain.comments()->at(2).isPresent() && spain.comments()->at(2).isEmpty());
        const Sites &site = *spain.sites()->at(0);
        QCOMPARE(site.site().utf8(), std::string_view("Do\xC3\xB1" "ana"));
        QVERIFY(site.location().isPresent() && site.location().isEmpty());
        QVERIFY(site.description().isAbsent());
        QCOMPARE(site.comments()->at(0)->comment().utf8(), tree->at(0)->sites()->at(0)->comments()->at(0)->comment().utf8());
        QVERIFY(spain.sites()->at(1)->comments()->isEmpty());
        // Comparing optionals uses exact equality, whereas QCOMPARE on two plain doubles allows a
        // small relative difference.
        QCOMPARE(site.latitude(), std::optional<double>(37.0133));
        QCOMPARE(site.longitude(), std::optional<double>(-6.4375));
        QVERIFY(!spain.sites()->at(1)->latitude()); // unknown stays unknown, not 0
        QVERIFY(!spain.sites()->at(1)->longitude());
        QVERIFY(!decoded.value->at(1)->sites());
    }

    // Every finite double comes back bit for bit, in the shortest text that does so.
    void positionNumbersRoundTrip_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("whole degrees") << 90.0 << QByteArray("90");
        QTest::newRow("negative degrees") << -180.0 << QByteArray("-180");
        QTest::newRow("zero") << 0.0 << QByteArray("0");
        QTest::newRow("negative zero keeps its sign") << -0.0 << QByteArray("-0");
        // The sum is not the double nearest to 0.3, so writing 0.3 would read back as a different
        // number. It takes 17 significant digits to tell them apart.
        QTest::newRow("fraction without an exact binary form") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
        QTest::newRow("many decimals") << 51.47792833333334 << QByteArray("51.47792833333334");
        QTest::newRow("tiny value in exponent form") << 1e-300 << QByteArray("1e-300");
        // The value is about 4.94e-324, but the single digit 5 is enough to read back the same
        // double.
        QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << QByteArray("5e-324");
        QTest::newRow("largest double") << std::numeric_limits<double>::max() << QByteArray("1.7976931348623157e+308");
    }
    void positionNumbersRoundTrip()
    {
        QFETCH(double, number);
        QFETCH(QByteArray, written);
        auto site = std::make_shared<Sites>();
        site->setLatitude(number);
        // The negated number makes each row test both signs: the row for 0 also sends -0 through
        // the longitude, and the other way round.
        site->setLongitude(-number);
        const std::string json = RecordJson::writeSites(*SitesList::create({site}));
        // The commas on both sides pin the whole number, so 90.0 would fail where 90 is expected.
        // This works for latitude because longitude always follows it.
        QVERIFY2(bytes(json).contains(",\"latitude\":" + written + ","), json.c_str());
        const auto decoded = JsonFilter::decodeList<Sites>(json);
        QVERIFY2(decoded.ok(), qPrintable(decoded.error));
        const Sites &back = *decoded.value->at(0);
        QVERIFY(back.latitude() && back.longitude());
        const double latitude = *back.latitude();
        const double longitude = *back.longitude();
        const double negated = -number;
        // Bits are compared because 0.0 == -0.0 is true, so an ordinary comparison would miss a
        // lost sign.
        QCOMPARE(std::memcmp(&latitude, &number, sizeof number), 0);
        QCOMPARE(std::memcmp(&longitude, &negated, sizeof negated), 0);
    }

    void roundTripOfTheServersAnswer()
    {
        // TARVELO_TEST_DATA has to be defined as a quoted string, since it is joined to the file
        // name as adjacent literals.
        QFile file(QStringLiteral(TARVELO_TEST_DATA "/countries-small.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray answer = file.readAll();
        const auto first = JsonFilter::decodeCountries(std::string_view(answer.constData(), std::size_t(answer.size())));
        QVERIFY(first.ok());
        const std::string written = RecordJson::writeTree(first.value);
        const auto second = JsonFilter::decodeCountries(written);
        QVERIFY(second.ok());
        // The server's own text is not compared, as its layout may differ. What must hold is that
        // one decode and write reaches a form that a second pass leaves unchanged.
        QCOMPARE(bytes(RecordJson::writeTree(second.value)), bytes(written));
    }

    void otherListsRoundTrip()
    {
        auto r = std::make_shared<SetSightingReturn>();
        r->setSessionStatus(Text("VALID"));
        // Comments are plain texts in this record, not comment records as in Sites, so they are
        // written as a list of strings.
        r->setComments(std::vector<Text>{Text("x")});
        const std::string json = RecordJson::writeSetSightingReturns(*SetSightingReturnList::create({r}));
        QCOMPARE(bytes(json), QByteArray(R"([{"sessionStatus":"VALID","site":null,"index":null,"mapURL":null,"_explicitType":null,"comments":["x"]}])"));
        const auto decoded = JsonFilter::decodeList<SetSightingReturn>(json);
        QVERIFY(decoded.ok());
        QCOMPARE(bytes(RecordJson::writeSetSightingReturns(*decoded.value)), bytes(json));
    }

    void nullRecordPointersAreLeftOut()
    {
        auto country = std::make_shared<Countries>();
        // The null comes first at both levels, so a writer that stopped at a null pointer, or left
        // a stray comma behind it, would fail here.
        country->setSites(std::vector<SitesPtr>{nullptr, std::make_shared<Sites>()});
        const std::string json = RecordJson::writeCountries(*CountriesList::create({nullptr, country}));
        const auto decoded = JsonFilter::decodeCountries(json);
        QVERIFY(decoded.ok());
        // Two entries went in at each level and one comes out; a null written as an element would
        // either fail to decode or raise the count.
        QCOMPARE(decoded.value->size(), 1u);
        QCOMPARE(decoded.value->at(0)->sites()->size(), 1u);
    }
};

QTEST_GUILESS_MAIN(TestRecordJson)
#include "tst_recordjson.moc"
