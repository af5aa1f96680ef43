/*
 * Checks XML decoding against a table of inputs, each paired with its expected outcome. QtTest
 * runs decodes() once per row that decodes_data() adds, and the two share only the column names
 * and types. Accepted rows must match the whole nested map; refused ones must leave the value
 * invalid.
 */
#include "services/tarvelo/XmlFilter.h"

#include <QTest>

using services::tarvelo::XmlFilter;

class TestXmlFilter : public QObject
{
    Q_OBJECT

private slots:
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("expected");

        // Returns a QVariant so that calls can nest; a repeated key would overwrite the earlier
        // one, so repeated children are given as a list.
        const auto map = [](std::initializer_list<std::pair<QString, QVariant>> items) {
            QVariantMap m;
            for (const auto &[k, v] : items)
                m.insert(k, v);
            return QVariant(m);
        };
        QTest::newRow("text element") << QByteArray("<token>abc</token>") << true << map({{"token", "abc"}});
        QTest::newRow("predefined entities and character references")
            << QByteArray("<t>a &amp; b &lt;&#233;&gt;</t>") << true << map({{"t", QString::fromUtf8("a & b <é>")}});
        // Attributes take an "@" prefix, numbers stay strings, and the empty <b/> is "" rather
        // than absent.
        QTest::newRow("attributes and children")
            << QByteArray("<r code=\"7\"><a>1</a><b/></r>") << true
            << map({{"r", map({{"@code", "7"}, {"a", "1"}, {"b", ""}})}});
        // Three <i> elements share one key holding a list, while a single child stays a plain
        // string.
        QTest::newRow("repeated children keep their order")
            << QByteArray("<r><i>1</i><i>2</i><i>3</i></r>") << true << map({{"r", map({{"i", QVariantList{"1", "2", "3"}}})}});
        QTest::newRow("mixed content") << QByteArray("<r>hi<b>x</b></r>") << true << map({{"r", map({{"b", "x"}, {"#text", "hi"}})}});
        QTest::newRow("declaration and comment") << QByteArray("<?xml version=\"1.0\"?><!-- c --><t>v</t>") << true << map({{"t", "v"}});
        // &b; would expand to four times ten characters; the row expects failure instead.
        QTest::newRow("internal entities refused")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><l>&b;</l>")
            << false << QVariant();
        QTest::newRow("external entity refused")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><l>&x;</l>") << false << QVariant();
        // HTML defines nbsp, but XML predefines only amp, lt, gt, quot and apos.
        QTest::newRow("undeclared entity refused") << QByteArray("<l>&nbsp;</l>") << false << QVariant();
        QTest::newRow("unclosed element") << QByteArray("<a><b></a>") << false << QVariant();
        QTest::newRow("truncated") << QByteArray("<a>text") << false << QVariant();
        QTest::newRow("empty") << QByteArray() << false << QVariant();
        QTest::newRow("HTML error page") << QByteArray("<html><body><p>Bad<br></p></body></html>") << false << QVariant();
        // All 200 levels are properly closed, so depth is the only ground for refusal.
        QTest::newRow("deep nesting refused") << QByteArray("<a>").repeated(200) + QByteArray("</a>").repeated(200) << false << QVariant();
    }
    void decodes()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, ok);
        QFETCH(QVariant, expected);
        const auto decoded = XmlFilter::decode(xml);
        QVERIFY2(decoded.ok() == ok, qPrintable(decoded.error));
        if (ok)
            QCOMPARE(decoded.value, expected);
        else
            QVERIFY(!decoded.value.isValid());
    }
};

QTEST_GUILESS_MAIN(TestXmlFilter)
#include "tst_xmlfilter.moc"
