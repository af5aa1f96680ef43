/*
 * Checks how form inputs, a site record and the country tree become the optional text fields of a
 * summary. Small helpers build the records from plain texts, the tests pass them to FormSummaries,
 * and shown() flattens an optional field so that absent and empty compare differently. The country
 * lookup rests on reading texts as whole numbers, so that reading is tested first. main creates
 * the test home before the application object.
 */
#include "core/TestHome.h"
// The summaries the forms hand to FBProxy.
#include "flows/FormSummaries.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

#include <QTest>

using namespace valueObjects;
using flows::FormSummaries::countryNumbered;
using flows::FormSummaries::wholeNumber;

namespace {
CountriesPtr country(Text name, Text index)
{
    auto c = std::make_shared<Countries>();
    c->setCountry(std::move(name));
    c->setIndex(std::move(index));
    return c;
}

SitesPtr site(Text name, Text location, Text countryNumber)
{
    auto s = std::make_shared<Sites>();
    s->setSite(std::move(name));
    s->setLocation(std::move(location));
    s->setCountry(std::move(countryNumber));
    return s;
}

// QCOMPARE treats a null and an empty QString as equal, so an absent field gets a visible marker
// here, while an empty field stays empty.
QString shown(const std::optional<QString> &field) { return field ? *field : QStringLiteral("<absent>"); }
} // namespace

// Qt Test runs the private slots in declaration order. A slot whose name ends in _data fills a
// table, and the slot named without that ending then runs once per row.
class TestFormSummaries : public QObject
{
    Q_OBJECT

private slots:
    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("text"); // a null QString is an absent field
        QTest::addColumn<long long>("number");
        QTest::newRow("plain") << "3" << 3LL;
        QTest::newRow("leading zero") << "03" << 3LL;
        QTest::newRow("fraction cut off") << "3.9" << 3LL;
        // Cutting -2.5 gives -2; rounding down would give -3.
        QTest::newRow("negative fraction cut towards zero") << "-2.5" << -2LL;
        QTest::newRow("blanks around") << " 4 " << 4LL;
        QTest::newRow("not a number") << "abc" << 0LL;
        QTest::newRow("number followed by words") << "3 birds" << 0LL;
        QTest::newRow("empty text") << "" << 0LL;
        QTest::newRow("absent") << QString() << 0LL;
        QTest::newRow("infinity") << "inf" << 0LL;
        // 1e300 parses as a double but lies far beyond the long long range of about 9.2e18, where
        // a plain cast is undefined in C++, so 0 is expected.
        QTest::newRow("too large") << "1e300" << 0LL;
    }
    void wholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(long long, number);
        // toUtf8() of a null QString yields an empty text, so without the isNull() branch the
        // "absent" row would merely repeat the "empty text" row.
        QCOMPARE(wholeNumber(text.isNull() ? Text() : Text(text.toUtf8().constData())), number);
    }

    void informationSummaryLooksUpTheCountry_data()
    {
        QTest::addColumn<QString>("siteCountry");
        QTest::addColumn<QString>("country"); // "<absent>" when none matches
        // The tree: Spain "1", Kenya "03", Peru "3" (a later twin), Chile "x" (reads as 0).
        QTest::newRow("matches a later record, written with a leading zero") << "3" << "Kenya";
        // Numbers are compared, not texts: "03" reads as 3, Kenya's "03" and Peru's "3" both equal
        // it, and Kenya stands earlier in the list.
        QTest::newRow("the first match wins") << "03" << "Kenya";
        QTest::newRow("fraction of the site's number cut off") << "1.7" << "Spain";
        QTest::newRow("no record with that number") << "9" << "<absent>";
        QTest::newRow("a text that is not a number reads as 0") << "none" << "Chile";
    }
    void informationSummaryLooksUpTheCountry()
    {
        QFETCH(QString, siteCountry);
        QFETCH(QString, country);
        // The local QString country hides the helper function of that name, so the helper needs
        // the leading :: here. The record order matters, as Kenya must come before Peru.
        const CountryTree tree = CountriesList::create({::country("Spain", "1"), ::country("Kenya", "03"),
                                                        ::country("Peru", "3"), ::country("Chile", "x")});
        const model::CommentInputs inputs{QStringLiteral("1 May"), QStringLiteral("Flamingos"), QStringLiteral("Ana")};
        const auto summary = flows::FormSummaries::information(inputs, site("Lake Nakuru", "Rift Valley", siteCountry), tree);
        QCOMPARE(shown(summary.country), country);
        // The site's name, not its location field.
        QCOMPARE(shown(summary.location), QStringLiteral("Lake Nakuru"));
        QCOMPARE(shown(summary.date), QStringLiteral("1 May"));
        QCOMPARE(shown(summary.info), QStringLiteral("Flamingos"));
    }

    void informationSummaryWithoutTreeOrSite()
    {
        const model::CommentInputs empty;
        const auto noTree = flows::FormSummaries::information(empty, site("Doñana", Text(), "1"), nullptr);
        QCOMPARE(shown(noTree.country), QStringLiteral("<absent>"));
        QCOMPARE(shown(noTree.location), QStringLiteral("Doñana"));
        // Empty inputs travel as empty texts, not as absent fields.
        QCOMPARE(shown(noTree.info), QString());
        // Spain's number is 0 here, so a missing site that was read as country 0 would find it;
        // the absent country below rules that out.
        const auto noSite = flows::FormSummaries::information(empty, nullptr, CountriesList::create({country("Spain", "0")}));
        QCOMPARE(shown(noSite.country), QStringLiteral("<absent>"));
        QCOMPARE(shown(noSite.location), QStringLiteral("<absent>"));
        QCOMPARE(countryNumbered(nullptr, 0), CountriesPtr());
    }

    void siteSummaryTakesTheRecordsCountryName()
    {
        // The fields are filled by position; the third one, the observations, comes out as the
        // summary's comment.
        const model::SiteInputs inputs{"Laguna", "2 May", "Cranes", "Reed beds", "Near Antequera", "Ana"};
        const auto summary = flows::FormSummaries::site(inputs, country("Spain", "7"));
        QCOMPARE(shown(summary.site), QStringLiteral("Laguna"));
        QCOMPARE(shown(summary.date), QStringLiteral("2 May"));
        QCOMPARE(shown(summary.comment), QStringLiteral("Cranes"));
        QCOMPARE(shown(summary.description), QStringLiteral("Reed beds"));
        QCOMPARE(shown(summary.location), QStringLiteral("Near Antequera"));
        QCOMPARE(shown(summary.country), QStringLiteral("Spain"));
        // A record without a name gives the same absent country as no record at all; the number 7
        // does not take the name's place.
        QCOMPARE(shown(flows::FormSummaries::site(inputs, country(Text(), "7")).country), QStringLiteral("<absent>"));
        QCOMPARE(shown(flows::FormSummaries::site(inputs, nullptr).country), QStringLiteral("<absent>"));
    }
};

// The offline store the preferences are read from lives in a home of the test's own.
int main(int argc, char **argv)
{
    // Locals are destroyed in reverse order, so the home outlives both the application object and
    // the test object.
    TestHome home;
    QCoreApplication app(argc, argv);
    TestFormSummaries test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_formsummaries.moc"
