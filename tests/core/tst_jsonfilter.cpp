/*
 * Feeds JSON to the JsonFilter decoder and checks its two outcomes: a record tree with the right
 * values, or a refusal that carries an error text and no tree. Most tests are tables, where a slot
 * ending in _data adds rows and the slot of the same name runs once per row, building a small
 * document around the row's value. Input is handed over as padded bytes, as a string with spare
 * capacity or as a plain view, and the results must not depend on which was used. A sample file
 * supplies the tests that read a full tree, cut it short or damage it byte by byte.
 */
#include "services/tarvelo/JsonFilter.h"

#include "valueObjects/Comments.h"
#include "valueObjects/Countries.h"
#include "valueObjects/SetSightingReturn.h"
#include "valueObjects/Sites.h"

#include <QFile>
#include <QTest>

using namespace services::tarvelo;
using namespace valueObjects;

namespace {
// TARVELO_TEST_DATA has to be a string literal, because it is joined to "/" at compile time. A
// file that cannot be opened ends the whole run through qFatal, so a wrong data folder is not
// mistaken for a decoder that refuses empty input.
QByteArray readData(const char *name)
{
    QFile file(QStringLiteral(TARVELO_TEST_DATA "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", name);
    return file.readAll();
}

// The view borrows the bytes, so the array must live until the decode call returns. A temporary
// such as json.left(length) does, since it lasts to the end of the full expression. The size is
// passed along, so a zero byte inside the data does not end the text.
std::string_view view(const QByteArray &bytes) { return {bytes.constData(), static_cast<std::size_t>(bytes.size())}; }

// Absent reads as "<absent>" so a table can say what it expects in one column.
QString shown(const Text &t) { return t.isAbsent() ? QStringLiteral("<absent>") : t.toString(); }
// The shortest form is the fewest digits that read back as the same double, so 4.15E+1 shows as
// 41.5 and 0.30000000000000004 keeps all its digits instead of being rounded to 0.3.
QString shown(std::optional<double> n) { return n ? QString::number(*n, 'g', QLocale::FloatingPointShortest) : QStringLiteral("<absent>"); }
} // namespace

// Qt Test finds the private slots through the meta-object and calls them as tests. A failing
// QVERIFY or QCOMPARE returns from the slot it stands in, which is why a check of ok() or of a
// pointer comes before the lines that dereference the result.
class TestJsonFilter : public QObject
{
    Q_OBJECT

private slots:
    void decodesTheThreeLevelTree()
    {
        const QByteArray json = readData("countries-small.json");
        // The padded copy is a temporary that is gone after this statement, so everything compared
        // below has to be held by the tree itself.
        const auto decoded = JsonFilter::decodeCountries(PaddedBytes(view(json)));
        QVERIFY2(decoded.ok(), qPrintable(decoded.error));
        const CountryTree &tree = decoded.value;
        QCOMPARE(tree->size(), 2u);

        const Countries &spain = *tree->at(0);
        QCOMPARE(shown(spain.country()), QStringLiteral("Spain"));
        // A country has a text called site besides its list called sites. Here the text is absent
        // while the list holds two records.
        QVERIFY(spain.site().isAbsent());
        // The third entry is absent but still counts towards the size of 3, so the entries of a
        // text list keep their positions.
        QCOMPARE(spain.comments()->size(), 3u);
        QCOMPARE(shown(spain.comments()->at(1)), QStringLiteral("2"));
        QVERIFY(spain.comments()->at(2).isAbsent());
        QCOMPARE(spain.sites()->size(), 2u);

        const Sites &donana = *spain.sites()->at(0);
        QCOMPARE(shown(donana.site()), QStringLiteral("Doñana marshes"));
        QCOMPARE(shown(donana.location()), QStringLiteral("Huelva, \"El Rocío\""));
        QCOMPARE(shown(donana.description()), QStringLiteral("Wetland\nwith flamingos"));
        QCOMPARE(shown(donana.country()), QStringLiteral("1")); // a number stands for its text
        // The date is kept as compact JSON text, so the fraction, the boolean and the null inside
        // the array come back in their order. The next line reads the same value as a map.
        QCOMPARE(donana.dateJson().utf8(), std::string_view(R"({"from":"2012-03-01","days":[1,2.5,true,null]})"));
        QCOMPARE(donana.date().toMap().value(QStringLiteral("from")).toString(), QStringLiteral("2012-03-01"));
        QCOMPARE(donana.comments()->size(), 2u);

        const Comments &first = *donana.comments()->at(0);
        QCOMPARE(shown(first.author()), QStringLiteral("Ana"));
        // The four escaped bytes are one code point, U+1F9A9. It lies above U+FFFF and so takes
        // two QChars, which checks that the decoder passes long UTF-8 sequences through whole.
        QCOMPARE(shown(first.comment()), QString::fromUtf8("Spoonbills \xF0\x9F\xA6\xA9"));
        const Comments &second = *donana.comments()->at(1);
        QVERIFY(second.author().isAbsent());
        QCOMPARE(shown(second.index()), QStringLiteral("102"));
        QVERIFY(second.comment().isPresent() && second.comment().isEmpty()); // "" is not absent

        const Sites &monfrague = *spain.sites()->at(1);
        QVERIFY(monfrague.location().isAbsent());
        QVERIFY(monfrague.comments() && monfrague.comments()->isEmpty()); // [] is not absent

        const Countries &portugal = *tree->at(1);
        QVERIFY(!portugal.sites()); // null is absent, not an empty list
        QVERIFY(!portugal.comments());
    }

    // Equal short texts of one field share one copy; each record still reads its own value,
    // whatever came between them, and a string with room behind it is read in place.
    void repeatedTextsKeepTheirValues()
    {
        const std::string json = R"([{"site":"A","index":"1","country":"Kenya"},{"site":"A","index":"2"},)"
                                 R"({"site":"B\u0041","index":"1"},{"site":"A","index":"1","country":"Kenya"},{"site":""}])";
        std::string padded = json;
        // reserve raises the capacity and leaves the size alone, so the JSON is the same and only
        // the room behind it differs.
        padded.reserve(json.size() + PaddedBytes::Padding);
        // Both decodes are finished before the loop body first runs, since the braced list is
        // built as a whole. The second result must therefore leave the first one's texts
        // untouched.
        for (const auto &decoded : {JsonFilter::decodeCountries(json), JsonFilter::decodeList<valueObjects::Countries>(padded)}) {
            QVERIFY2(decoded.ok(), qPrintable(decoded.error));
            const auto &tree = *decoded.value;
            QCOMPARE(tree.size(), 5u);
            const QStringList sites{"A", "A", "BA", "A", ""};
            // The last record has no index. A null and an empty QString compare equal, so these
            // two lists check the values only and do not tell an absent text from an empty one.
            const QStringList indexes{"1", "2", "1", "1", QString()};
            for (std::size_t i = 0; i < tree.size(); ++i) {
                QCOMPARE(tree.at(i)->site().toString(), sites[qsizetype(i)]);
                QCOMPARE(tree.at(i)->index().toString(), indexes[qsizetype(i)]);
            }
            // The fourth record repeats the first one's country after two records without any, and
            // the second record must not inherit it.
            QCOMPARE(tree.at(3)->country().toString(), QStringLiteral("Kenya"));
            QVERIFY(tree.at(1)->country().isAbsent());
        }
    }

    // Text fields take strings, numbers and booleans, and treat null like a missing key. Objects,
    // arrays and malformed values refuse the whole answer, not just the field.
    void textFieldValues_data()
    {
        QTest::addColumn<QByteArray>("value"); // JSON text placed as the country's name; empty: key left out
        QTest::addColumn<bool>("ok");
        // A null QString in an accepted row means present but empty, and is told from "<absent>"
        // that way. Refused rows also carry one, but the test returns before it looks at it.
        QTest::addColumn<QString>("expected");

        QTest::newRow("text") << QByteArray(R"("Spain")") << true << QStringLiteral("Spain");
        QTest::newRow("escapes and unicode") << QByteArray("\"a\\\"b\\\\c\\/d\\u00e9\\n\\t\"") << true << QStringLiteral("a\"b\\c/dé\n\t");
        // The pair joins as 0x10000 + (0x3D << 10) + 0x26 = 0x1F426, which is the four UTF-8 bytes
        // F0 9F 90 A6 on the right.
        QTest::newRow("surrogate pair") << QByteArray(R"("\ud83d\udc26")") << true << QString::fromUtf8("\xF0\x9F\x90\xA6");
        QTest::newRow("empty text is present") << QByteArray(R"("")") << true << QString();
        QTest::newRow("null is absent") << QByteArray("null") << true << QStringLiteral("<absent>");
        QTest::newRow("missing key is absent") << QByteArray() << true << QStringLiteral("<absent>");
        QTest::newRow("integer keeps its text") << QByteArray("5") << true << QStringLiteral("5");
        // The characters are kept as they were sent. Going through a double would turn this into
        // -2500 and lose the trailing zero and the exponent.
        QTest::newRow("number as written") << QByteArray("-2.50e3") << true << QStringLiteral("-2.50e3");
        QTest::newRow("true") << QByteArray("true") << true << QStringLiteral("true");
        QTest::newRow("false") << QByteArray("false") << true << QStringLiteral("false");
        QTest::newRow("object refuses the answer") << QByteArray(R"({"name":"Spain"})") << false << QString();
        QTest::newRow("array refuses the answer") << QByteArray(R"(["Spain"])") << false << QString();
        // The raw string hands over a backslash followed by x, which is not among JSON's escapes.
        // The next row has the first half of a surrogate pair without its second half.
        QTest::newRow("bad escape") << QByteArray(R"("\x")") << false << QString();
        QTest::newRow("lone surrogate") << QByteArray(R"("\ud800")") << false << QString();
        QTest::newRow("number with letters") << QByteArray("12abc") << false << QString();
        // JSON allows no digit after a leading zero, so this is a malformed number and not the
        // text "012".
        QTest::newRow("leading zero") << QByteArray("012") << false << QString();
        QTest::newRow("misspelt literal") << QByteArray("tru") << false << QString();
    }
    void textFieldValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        // An empty value leaves the key out altogether. Otherwise the row's bytes go in unquoted:
        // 5 gives [{"index":"1","country":5}], so a row for a text brings its own quotes.
        const QByteArray json = value.isEmpty() ? QByteArray(R"([{"index":"1"}])")
                                                : QByteArray(R"([{"index":"1","country":)") + value + "}]";
        const auto decoded = JsonFilter::decodeCountries(view(json));
        QCOMPARE(decoded.ok(), ok);
        if (!ok) {
            QVERIFY(!decoded.value); // never a partial tree
            QVERIFY(!decoded.error.isEmpty());
            return;
        }
        QCOMPARE(decoded.value->size(), 1u);
        const Text &country = decoded.value->at(0)->country();
        // isNull, and not isEmpty, picks this branch, as it is the null expected value that stands
        // for a present, empty text.
        if (expected.isNull())
            QVERIFY(country.isPresent() && country.isEmpty());
        else
            QCOMPARE(shown(country), expected);
    }

    // The number of countries is compared for accepted rows only, so the 0 in a refused row has no
    // meaning. Rows check acceptance and size; values are checked by other tests.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("countries");

        QTest::newRow("empty array is an empty tree") << QByteArray("[]") << true << 0;
        QTest::newRow("whitespace around") << QByteArray(" \n[ ]\n ") << true << 0;
        // The nested value under x is stepped over whole, and the empty object still counts as a
        // country, which makes two.
        QTest::newRow("unknown keys are ignored") << QByteArray(R"([{"x":{"y":[1,{"z":null}]},"country":"A"},{}])") << true << 2;
        // The size of 1 shows only that one record came out. That the later value "B" is the one
        // kept is checked in decidedCasesKeepTheirValues.
        QTest::newRow("repeated key: last wins") << QByteArray(R"([{"country":"A","country":"B"}])") << true << 1;
        QTest::newRow("escaped key names its field") << QByteArray(R"([{"c\u006funtry":"A"}])") << true << 1;
        QTest::newRow("moderate nesting in date") << QByteArray(R"([{"sites":[{"date":[[[[[[[[1]]]]]]]]}]}])") << true << 1;
        QTest::newRow("empty input") << QByteArray("") << false << 0;
        QTest::newRow("truncated") << QByteArray("[{\"country\":\"Spain\",\"sites\":[{\"site\":\"Co") << false << 0;
        // The text stops after the comma, between two elements. The first country is complete by
        // then, but it must not be returned on its own.
        QTest::newRow("truncated after element") << QByteArray(R"([{"country":"Spain"},)") << false << 0;
        QTest::newRow("top level object") << QByteArray(R"({"country":"Spain"})") << false << 0;
        QTest::newRow("top level text") << QByteArray(R"("Spain")") << false << 0;
        QTest::newRow("top level null") << QByteArray("null") << false << 0;
        // After the closing bracket only whitespace may follow, so a second array is refused even
        // though each of the two is valid by itself.
        QTest::newRow("content after the array") << QByteArray("[] []") << false << 0;
        QTest::newRow("garbage after the array") << QByteArray("[]x") << false << 0;
        QTest::newRow("element is a number") << QByteArray("[1]") << false << 0;
        QTest::newRow("element is null") << QByteArray("[null]") << false << 0;
        QTest::newRow("site element is a text") << QByteArray(R"([{"sites":["Coto"]}])") << false << 0;
        QTest::newRow("sites is an object") << QByteArray(R"([{"sites":{}}])") << false << 0;
        QTest::newRow("sites is a text") << QByteArray(R"([{"sites":"none"}])") << false << 0;
        QTest::newRow("comments of a site is a number") << QByteArray(R"([{"sites":[{"comments":3}]}])") << false << 0;
        QTest::newRow("text list holds an object") << QByteArray(R"([{"comments":[{}]}])") << false << 0;
        // F1 opens a four-byte UTF-8 sequence, but the letter a cannot continue one. The literal
        // is split after \xF1 because a hex escape takes in every hex digit that follows, and
        // would read \xF1a as one number.
        QTest::newRow("invalid UTF-8 in a text") << QByteArray("[{\"country\":\"Espa\xF1" "a\"}]") << false << 0;
        // C0 AF is an overlong encoding of the slash, which UTF-8 forbids. Keys that are ignored
        // are skipped in the result, but their values must still be valid JSON, as the rows
        // further down check too.
        QTest::newRow("invalid UTF-8 under an ignored key") << QByteArray("[{\"x\":\"\xC0\xAF\"}]") << false << 0;
        QTest::newRow("missing comma") << QByteArray(R"([{"country":"A" "index":"1"}])") << false << 0;
        QTest::newRow("missing colon") << QByteArray(R"([{"country" "A"}])") << false << 0;
        QTest::newRow("malformed value under an ignored key") << QByteArray(R"([{"x":[1 2]}])") << false << 0;
        QTest::newRow("bad literal under an ignored key") << QByteArray(R"([{"x":nul}])") << false << 0;
        // The brackets balance, so depth is the only ground for refusing this. A decoder that
        // called itself once per level without a limit could run out of stack here. The +
        // operators bind tighter than <<, so the pieces are joined before they enter the row.
        QTest::newRow("huge nesting in date") << QByteArray(R"([{"sites":[{"date":)") + QByteArray(100000, '[')
                + QByteArray(100000, ']') + "}]}]" << false << 0;
        QTest::newRow("huge nesting under an ignored key") << QByteArray(R"([{"x":)") + QByteArray(5000, '[')
                + QByteArray(5000, ']') + "}]" << false << 0;
        QTest::newRow("unclosed nesting") << QByteArray(R"([{"x":)") + QByteArray(5000, '[') << false << 0;
    }
    void answers()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(int, countries);
        const auto decoded = JsonFilter::decodeCountries(view(json));
        // The decoder's error goes with the check, so a row that is refused against expectation
        // says why.
        QVERIFY2(decoded.ok() == ok, qPrintable(decoded.error));
        if (ok) {
            // The tree pointer is tested before its size is read. For "[]" it must be set and
            // point to an empty list, which differs from the null pointer of a refusal.
            QVERIFY(decoded.value);
            QCOMPARE(int(decoded.value->size()), countries);
        } else {
            QVERIFY(!decoded.value);
            QVERIFY(!decoded.error.isEmpty());
        }
    }

    void everyTruncationIsRefused()
    {
        const QByteArray json = readData("countries-small.json");
        // The prefixes stop at the last closing bracket, because whitespace may follow it and a
        // prefix that loses only whitespace is still complete. For "[]" and a newline, complete is
        // 2: the prefixes of 0 and 1 bytes must fail and that of 2 bytes must pass.
        const qsizetype complete = json.lastIndexOf(']') + 1;
        for (qsizetype length = 0; length < complete; ++length) {
            const auto decoded = JsonFilter::decodeCountries(view(json.left(length)));
            QVERIFY2(!decoded.ok() && !decoded.value, qPrintable(QStringLiteral("prefix of %1 bytes").arg(length)));
        }
        QVERIFY(JsonFilter::decodeCountries(view(json.left(complete))).ok());
    }

    void damagedBytesNeverCrash()
    {
        // Each byte in turn replaced by characters that matter to JSON: the answer is either
        // refused or decoded whole, never a crash (the sanitizer build checks memory use).
        const QByteArray json = readData("countries-small.json");
        // The zero byte tests that lengths are followed and not terminators. The byte 80 is a
        // UTF-8 continuation byte, so it is invalid wherever no sequence is open.
        const char replacements[] = {'"', '\\', '{', ']', ',', ':', '\0', '\x80'};
        for (qsizetype i = 0; i < json.size(); ++i) {
            for (const char c : replacements) {
                // A fresh copy for each attempt keeps the damage to one byte. Writing to it
                // detaches it from json, which stays whole for the next round.
                QByteArray damaged = json;
                damaged[i] = c;
                const auto decoded = JsonFilter::decodeCountries(view(damaged));
                // Some replacements leave valid JSON, for instance a comma put inside a text, so
                // neither outcome can be demanded. What must hold is that ok() and the presence of
                // a tree agree.
                QVERIFY(decoded.ok() == bool(decoded.value));
            }
        }
    }

    void decidedCasesKeepTheirValues()
    {
        const auto decoded = JsonFilter::decodeCountries(std::string_view(
            R"([{"country":"A","country":"B","c\u006fmments":["x"]}])"));
        QVERIFY(decoded.ok());
        QCOMPARE(shown(decoded.value->at(0)->country()), QStringLiteral("B"));
        QCOMPARE(decoded.value->at(0)->comments()->size(), 1u);
    }

    // Whatever stands under date is kept as JSON text, with whitespace between tokens dropped,
    // keys in their order and numbers as written.
    void siteDateKeepsAnyValueAsCompactJson_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("stored"); // empty: absent

        QTest::newRow("text") << QByteArray(R"("2012-03-04")") << QByteArray(R"("2012-03-04")");
        QTest::newRow("text with escapes") << QByteArray("\"a\\u0041\\\"\\/\"") << QByteArray("\"aA\\\"/\"");
        QTest::newRow("number as written") << QByteArray("1.50") << QByteArray("1.50");
        QTest::newRow("boolean") << QByteArray("false") << QByteArray("false");
        QTest::newRow("object made compact") << QByteArray(R"({ "d" : [ 1 , true , null ], "e":{} })") << QByteArray(R"({"d":[1,true,null],"e":{}})");
        QTest::newRow("empty array") << QByteArray("[ ]") << QByteArray("[]");
        QTest::newRow("null is absent") << QByteArray("null") << QByteArray();
    }
    void siteDateKeepsAnyValueAsCompactJson()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, stored);
        // The site key comes after the date, so a decoder that consumed too much or too little of
        // the date's value would lose or misread it.
        const QByteArray json = QByteArray(R"([{"sites":[{"date":)") + value + R"(,"site":"S"}]}])";
        const auto decoded = JsonFilter::decodeCountries(view(json));
        QVERIFY2(decoded.ok(), qPrintable(decoded.error));
        const Sites &site = *decoded.value->at(0)->sites()->at(0);
        QCOMPARE(shown(site.site()), QStringLiteral("S"));
        // Empty can stand for absent here because no JSON value has an empty text. Even the empty
        // string would be stored as its two quotes.
        if (stored.isEmpty())
            QVERIFY(site.dateJson().isAbsent());
        else
            QCOMPARE(QByteArray(site.dateJson().utf8().data(), qsizetype(site.dateJson().utf8().size())), stored);
    }

    // A position that cannot be read is unknown: absent, never 0, and the answer still stands.
    void sitePositionValues_data()
    {
        QTest::addColumn<QByteArray>("value"); // empty: key missing
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected");

        QTest::newRow("decimal degrees") << QByteArray("37.0133") << true << QStringLiteral("37.0133");
        QTest::newRow("negative degrees") << QByteArray("-6.4375") << true << QStringLiteral("-6.4375");
        QTest::newRow("integer") << QByteArray("41") << true << QStringLiteral("41");
        QTest::newRow("exponent") << QByteArray("4.15E+1") << true << QStringLiteral("41.5");
        QTest::newRow("zero is a position") << QByteArray("0") << true << QStringLiteral("0");
        // This is the double next to the one for 0.3, so a result with fewer digits would show
        // that precision was lost on the way.
        QTest::newRow("shortest form of a long fraction") << QByteArray("0.30000000000000004") << true << QStringLiteral("0.30000000000000004");
        QTest::newRow("null is absent") << QByteArray("null") << true << QStringLiteral("<absent>");
        QTest::newRow("missing key is absent") << QByteArray() << true << QStringLiteral("<absent>");
        // The rule does not run both ways: a text field takes a number, but a position takes no
        // text, even one that spells a number.
        QTest::newRow("number as text is absent") << QByteArray(R"("37.5")") << true << QStringLiteral("<absent>");
        QTest::newRow("boolean is absent") << QByteArray("true") << true << QStringLiteral("<absent>");
        QTest::newRow("object is absent") << QByteArray(R"({"deg":37,"min":[1,2]})") << true << QStringLiteral("<absent>");
        QTest::newRow("array is absent") << QByteArray("[37.5,-6.4]") << true << QStringLiteral("<absent>");
        // The number is well formed but far beyond the largest double, about 1.8e308. It has to
        // become absent and not infinity.
        QTest::newRow("beyond a double's range is absent") << QByteArray("1e400") << true << QStringLiteral("<absent>");
        QTest::newRow("negative beyond range is absent") << QByteArray("-1e400") << true << QStringLiteral("<absent>");
        // A well-formed value of the wrong kind costs only the position. Malformed JSON costs the
        // whole answer, also when it sits deep inside an object that would have been passed over.
        QTest::newRow("malformed number refuses the answer") << QByteArray("12abc") << false << QString();
        QTest::newRow("leading zero refuses the answer") << QByteArray("037") << false << QString();
        QTest::newRow("malformed JSON inside an object refuses the answer") << QByteArray(R"({"deg":tru})") << false << QString();
        QTest::newRow("invalid UTF-8 in a text refuses the answer") << QByteArray("\"\xC0\xAF\"") << false << QString();
    }
    void sitePositionValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        // The value under each key in turn, the other key holding a known position.
        for (const char *key : {"latitude", "longitude"}) {
            // The comparison goes through QByteArrayView to compare characters, where comparing
            // the char pointers would compare addresses.
            const bool isLatitude = QByteArrayView(key) == "latitude";
            const QByteArray other = isLatitude ? R"("longitude":-2.5)" : R"("latitude":-2.5)";
            // The member brings its own trailing comma, so leaving it out keeps the object valid.
            // For 41 under latitude the site becomes
            // {"site":"S","latitude":41,"longitude":-2.5,"index":"7"}.
            const QByteArray member = value.isEmpty() ? QByteArray() : "\"" + QByteArray(key) + "\":" + value + ",";
            const QByteArray json = R"([{"sites":[{"site":"S",)" + member + other + R"(,"index":"7"}]}])";
            const auto decoded = JsonFilter::decodeCountries(view(json));
            QCOMPARE(decoded.ok(), ok);
            if (!ok) {
                // A refused answer has no site to look at, but the loop goes on so that the second
                // key is tried as well.
                QVERIFY(!decoded.value);
                continue;
            }
            const Sites &site = *decoded.value->at(0)->sites()->at(0);
            // The getters are crossed over between these two checks, so a decoder that swapped the
            // keys, or let a bad value spoil its neighbour, would be caught.
            QCOMPARE(shown(isLatitude ? site.latitude() : site.longitude()), expected);
            QCOMPARE(shown(isLatitude ? site.longitude() : site.latitude()), QStringLiteral("-2.5"));
            QCOMPARE(shown(site.index()), QStringLiteral("7")); // the walk went on past the value
        }
    }

    void recordsKeepTheirTextsAlive()
    {
        // Only this one comment record is carried out of the inner block. Its site, its country
        // and the lists around it are released there, so its texts may not rely on any parent.
        CommentsPtr kept;
        {
            const auto decoded = JsonFilter::decodeCountries(std::string_view(
                R"([{"sites":[{"comments":[{"author":"Ana","comment":"Two storks"}]}]}])"));
            QVERIFY(decoded.ok());
            kept = decoded.value->at(0)->sites()->at(0)->comments()->at(0);
        }
        // The tree and the decoder's input are gone; the record still owns a share of the text buffer.
        QVERIFY(JsonFilter::decodeCountries(std::string_view(R"([{"country":"Other texts in the reused buffers"}])")).ok());
        QCOMPARE(shown(kept->author()), QStringLiteral("Ana"));
        QCOMPARE(shown(kept->comment()), QStringLiteral("Two storks"));
    }

    // Texts with nothing to unescape are read in place during the decode and copied out after
    // it: the tree must not depend on the input, whichever way it was handed over.
    void textsOutliveTheInput_data()
    {
        // The number picks the overload in the test body: 0 for PaddedBytes, 1 for the std::string
        // itself and 2 for a view of that string.
        QTest::addColumn<int>("form");
        QTest::newRow("padded bytes") << 0;
        QTest::newRow("string read in place") << 1;
        QTest::newRow("plain bytes, copied first") << 2;
    }
    void textsOutliveTheInput()
    {
        QFETCH(int, form);
        const std::string json =
            R"([{"country":"Kenya","comments":["a",7],"sites":[{"site":"Lake Nakuru","date":{"d":"x y"},)"
            R"("description":"Flamingos \u0022pink\u0022","comments":[)"
            R"({"author":"Ana","date":"3 May 2026","index":101,"comment":"Longer than any text that is shared"},)"
            R"({"author":"Ana","date":"3 May 2026","index":102,"comment":""}]}]}])";
        // Declared outside the block so that it outlives both inputs, which are overwritten and
        // then destroyed at the closing brace.
        Decoded<CountryTree> decoded;
        {
            std::string input = json;
            // Forms 1 and 2 use this same string. A string_view carries no capacity, so form 2
            // cannot tell that there is room behind the text.
            input.reserve(json.size() + PaddedBytes::Padding);
            PaddedBytes padded(json);
            decoded = form == 0   ? JsonFilter::decodeCountries(padded)
                      : form == 1 ? JsonFilter::decodeList<Countries>(input)
                                  : JsonFilter::decodeCountries(std::string_view(input));
            // A text still pointing into the input would now read these bytes, or freed memory.
            std::fill(input.begin(), input.end(), 'x');
            padded.clear();
            padded.append(std::string(json.size(), 'x'));
        }
        QVERIFY(!JsonFilter::decodeCountries(std::string_view(std::string(json.size(), 'x'))).ok()); // reuses the copy buffer
        QVERIFY2(decoded.ok(), qPrintable(decoded.error));
        const Countries &kenya = *decoded.value->at(0);
        QCOMPARE(shown(kenya.country()), QStringLiteral("Kenya"));
        QCOMPARE(shown(kenya.comments()->at(0)), QStringLiteral("a"));
        QCOMPARE(shown(kenya.comments()->at(1)), QStringLiteral("7"));
        const Sites &lake = *kenya.sites()->at(0);
        QCOMPARE(shown(lake.site()), QStringLiteral("Lake Nakuru"));
        QCOMPARE(shown(lake.description()), QStringLiteral("Flamingos \"pink\""));
        QCOMPARE(lake.dateJson().utf8(), std::string_view(R"({"d":"x y"})"));
        const QStringList indexes{"101", "102"};
        const QStringList comments{"Longer than any text that is shared", ""};
        for (qsizetype i = 0; i < 2; ++i) {
            const Comments &c = *lake.comments()->at(std::size_t(i));
            QCOMPARE(shown(c.author()), QStringLiteral("Ana"));
            QCOMPARE(shown(c.date()), QStringLiteral("3 May 2026"));
            QCOMPARE(shown(c.index()), indexes[i]);
            // Presence is checked first, because toString() of an absent text also compares equal
            // to the empty string expected for the second comment.
            QVERIFY(c.comment().isPresent());
            QCOMPARE(c.comment().toString(), comments[i]);
        }
    }

    // Site lists and other record types go through the same template as countries. The name
    // comments holds records in a site but plain texts in a SetSightingReturn, so its meaning
    // depends on the record it stands in.
    void otherRecordLists()
    {
        const auto sites = JsonFilter::decodeList<Sites>(std::string_view(R"([{"site":"Coto","comments":[{"author":"Ana"}]}])"));
        QVERIFY(sites.ok());
        QCOMPARE(shown(sites.value->at(0)->comments()->at(0)->author()), QStringLiteral("Ana"));

        const auto returns = JsonFilter::decodeList<SetSightingReturn>(
            std::string_view(R"([{"sessionStatus":"VALID","comments":["a",null],"mapURL":"m.png"}])"));
        QVERIFY(returns.ok());
        QCOMPARE(shown(returns.value->at(0)->sessionStatus()), QStringLiteral("VALID"));
        QCOMPARE(returns.value->at(0)->comments()->size(), 2u);
        QVERIFY(returns.value->at(0)->comments()->at(1).isAbsent());

        // Here the record type is chosen at run time and the list comes back boxed. Unboxing with
        // another pointer type would give a null pointer, so the type asked for must match the
        // ResultType.
        const auto boxed = JsonFilter::decode(ResultType::Sites, PaddedBytes(std::string_view(R"([{"site":"X"}])")));
        QVERIFY(boxed.ok());
        QCOMPARE(boxed.value.value<SitesListPtr>()->size(), 1u);
    }

    // Without a record type, any single JSON value is a valid answer, including a top-level text
    // or null, which decodeCountries refuses.
    void untypedAnswers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("object") << QByteArray(R"({"a":1})") << true << QVariant(QVariantMap{{QStringLiteral("a"), 1.0}});
        QTest::newRow("array") << QByteArray(R"(["x"])") << true << QVariant(QVariantList{QStringLiteral("x")});
        QTest::newRow("top level text") << QByteArray(R"("ok")") << true << QVariant(QStringLiteral("ok"));
        // JSON null becomes a variant that holds nullptr. That is not the invalid QVariant() of
        // the refused rows, which is not compared with anything.
        QTest::newRow("null") << QByteArray("null") << true << QVariant::fromValue(nullptr);
        QTest::newRow("two values") << QByteArray("1,2") << false << QVariant();
        QTest::newRow("truncated") << QByteArray(R"({"a":)") << false << QVariant();
        QTest::newRow("empty") << QByteArray() << false << QVariant();
    }
    void untypedAnswers()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(QVariant, expected);
        const auto decoded = JsonFilter::decodeUntyped(view(json));
        QCOMPARE(decoded.ok(), ok);
        if (ok)
            QCOMPARE(decoded.value, expected);
    }
};

// Creates the main function with a core application only, so the tests run without a display. The
// moc output is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestJsonFilter)
#include "tst_jsonfilter.moc"
