// The order of country and site names shared by the server and the app: accents and case
// aside, then the exact bytes.
#include "text/NameOrder.h"

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

using tarvelo::text::nameOrderCompare;
using tarvelo::text::nameOrderKey;
using tarvelo::text::nameOrderLess;

Q_DECLARE_METATYPE(std::string)

class TestNameOrder : public QObject
{
    Q_OBJECT

private slots:
    void keyFoldsLatinLetters_data()
    {
        QTest::addColumn<std::string>("name");
        QTest::addColumn<std::string>("key");
        QTest::newRow("plain ASCII keeps its letters, upper case lowered") << std::string("Ebro Delta") << std::string("ebro delta");
        QTest::newRow("Latin-1 acute, tilde and diaeresis") << std::string("Doñana Monfragüe Cádiz") << std::string("donana monfrague cadiz");
        QTest::newRow("Polish stroke and dot above (Extended-A)") << std::string("Białowieża") << std::string("bialowieza");
        QTest::newRow("capital L with stroke") << std::string("ŁÓDŹ") << std::string("lodz");
        QTest::newRow("o with stroke and ash") << std::string("Øresund Ærø") << std::string("oresund aero");
        QTest::newRow("sharp s spelt out") << std::string("Großer Müggelsee") << std::string("grosser muggelsee");
        QTest::newRow("d with stroke and thorn") << std::string("Đakovo Þingvellir") << std::string("dakovo thingvellir");
        QTest::newRow("oe ligature") << std::string("Œuf") << std::string("oeuf");
        QTest::newRow("Extended-B: s with comma below") << std::string("Dunărea Șerban") << std::string("dunarea serban");
        QTest::newRow("Latin Extended Additional (Vietnamese)") << std::string("Cát Tiên Tràm Chim Ế") << std::string("cat tien tram chim e");
        QTest::newRow("decomposed n with combining tilde") << std::string("Don\xCC\x83" "ana") << std::string("donana");
        QTest::newRow("Greek keeps its code points") << std::string("Δέλτα") << std::string("Δέλτα");
        QTest::newRow("multiplication sign stays") << std::string("2×3") << std::string("2×3");
        QTest::newRow("each byte that is not UTF-8 counts as U+FFFD") << std::string("A\xFF" "b\xC3") << std::string("a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
        QTest::newRow("empty") << std::string() << std::string();
    }
    void keyFoldsLatinLetters()
    {
        QFETCH(std::string, name);
        QFETCH(std::string, key);
        QCOMPARE(nameOrderKey(name), key);
    }

    void order_data()
    {
        QTest::addColumn<std::string>("before");
        QTest::addColumn<std::string>("after");
        QTest::newRow("accented a sorts with a, before e") << std::string("Białowieża Forest") << std::string("Biebrza Marshes");
        QTest::newRow("lower case name among capitals") << std::string("de Biesbosch") << std::string("Ebro Delta");
        QTest::newRow("Ł between K and M") << std::string("Łódź") << std::string("Milicz");
        QTest::newRow("K before Ł") << std::string("Kraków") << std::string("Łódź");
        QTest::newRow("same letters: capital bytes first") << std::string("Texel") << std::string("texel");
        QTest::newRow("same letters: plain before accented") << std::string("Donana") << std::string("Doñana");
        QTest::newRow("decomposed before precomposed twin (byte order)") << std::string("Don\xCC\x83" "ana") << std::string("Doñana");
        QTest::newRow("a prefix first") << std::string("Lake") << std::string("Lake Baringo");
        QTest::newRow("space before letters") << std::string("La Selva") << std::string("Laguna de Gallocanta");
        QTest::newRow("digits by their characters, not their value") << std::string("Site 10") << std::string("Site 2");
        QTest::newRow("empty name first") << std::string() << std::string("A");
        QTest::newRow("Latin before Greek") << std::string("Zzz") << std::string("Άγιος");
    }
    void order()
    {
        QFETCH(std::string, before);
        QFETCH(std::string, after);
        QVERIFY(nameOrderLess(before, after));
        QVERIFY(!nameOrderLess(after, before));
        QVERIFY(nameOrderCompare(before, after) < 0);
        QVERIFY(nameOrderCompare(after, before) > 0);
    }

    void equalOnlyForNamesWrittenAlike()
    {
        // A byte that is not UTF-8 is ordered as the U+FFFD the answers write in its place.
        QCOMPARE(nameOrderCompare("x\xFF", "x\xEF\xBF\xBD"), 0);
        QVERIFY(nameOrderLess("x\xFF", "x\xF0\x9F\xA6\x9C"));
        QCOMPARE(nameOrderCompare("Doñana", "Doñana"), 0);
        QVERIFY(!nameOrderLess("Doñana", "Doñana"));
        QVERIFY(nameOrderCompare("DOÑANA", "doñana") != 0);
    }

    void sortsAListAsTheServerDoes()
    {
        std::vector<std::string> names { "United Kingdom", "Costa Rica", "Österreich", "australia", "Åland", "Poland", "Česko" };
        std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) { return nameOrderLess(a, b); });
        const std::vector<std::string> expected { "Åland", "australia", "Česko", "Costa Rica", "Österreich", "Poland", "United Kingdom" };
        QCOMPARE(names, expected);
    }
};

QTEST_APPLESS_MAIN(TestNameOrder)
#include "tst_nameorder.moc"
