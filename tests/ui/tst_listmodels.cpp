// The list models of the browsing screens over the record lists.
#include "ui/UiFixture.h"
#include "views/CommentsListModel.h"
#include "views/CountriesListModel.h"
#include "views/SitesListModel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace uifixture;

// Checks what the list models hand to a screen: the number of rows, the text for each role and the
// record behind a row. Each test fills a model through setList() with records from the fixture and
// reads them back with data() or recordAt(). The common rule is that a missing list, record or
// field gives no rows or empty text, never a failure or another row's text.
class TestListModels : public QObject
{
    Q_OBJECT

private slots:
    void countries();
    void sites();
    void comments_data();
    void comments();
    void nullElementsShowEmptyRows();
};

void TestListModels::countries()
{
    views::CountriesListModel model;
    // Watches the model from here on and fails the test when its signals and row counts disagree,
    // so it has to be attached before the first setList().
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy counts(&model, &views::CountriesListModel::countChanged);
    QCOMPARE(model.count(), 0);

    const CountryTree t = sample();
    model.setList(t);
    QCOMPARE(model.count(), 2);
    // Going from 0 to 2 rows is announced once, not once for each row.
    QCOMPARE(counts.count(), 1);
    QCOMPARE(model.data(model.index(1), views::CountriesListModel::TitleRole).toString(), QStringLiteral("Kenya"));
    QCOMPARE(qvariant_cast<CountriesPtr>(model.data(model.index(0), views::CountriesListModel::RecordRole)), t->at(0));
    QCOMPARE(model.recordAt(1), t->at(1));
    // The two rows just outside the range 0 to 1 give a null record.
    QVERIFY(!model.recordAt(2));
    QVERIFY(!model.recordAt(-1));

    // A country without a name shows empty text, not the text of another row.
    model.setList(tree({country(Text(), Text(), {})}));
    const QVariant title = model.data(model.index(0), views::CountriesListModel::TitleRole);
    // toString() would be empty for an invalid value too, so the type is checked as well: the row
    // must give a real, empty string.
    QCOMPARE(title.typeId(), QMetaType::QString);
    QCOMPARE(title.toString(), QString());

    // A null list is allowed and empties the model, like the list without elements in sites().
    model.setList(nullptr);
    QCOMPARE(model.count(), 0);
}

void TestListModels::sites()
{
    views::SitesListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const CountryTree t = sample();
    model.setList(t->at(0)->sites());
    QCOMPARE(model.count(), 2);
    QCOMPARE(model.data(model.index(1), views::SitesListModel::SiteRole).toString(), QString::fromUtf8("Monfrag\u00fce"));
    QCOMPARE(model.recordAt(0), t->at(0)->sites()->at(0));
    model.setList(SitesList::create());
    QCOMPARE(model.count(), 0);
}

void TestListModels::comments_data()
{
    // The spoken text joins the author, date and text with ", " and leaves out those that are
    // absent or empty, so no stray comma is read: without an author, "1 May, Spoonbills". Absent
    // and empty fields are to look the same to the user.
    QTest::addColumn<CommentsPtr>("record");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken"); // what a screen reader says for the row

    QTest::newRow("all three fields") << comment("Ana", "1 May", "Spoonbills") << "Ana" << "1 May" << "Spoonbills"
                                      << "Ana, 1 May, Spoonbills";
    QTest::newRow("absent author") << comment(Text(), "1 May", "Spoonbills") << "" << "1 May" << "Spoonbills"
                                   << "1 May, Spoonbills";
    QTest::newRow("empty date") << comment("Ana", "", "Spoonbills") << "Ana" << "" << "Spoonbills" << "Ana, Spoonbills";
    QTest::newRow("absent text") << comment("Ana", "1 May", Text()) << "Ana" << "1 May" << "" << "Ana, 1 May";
    QTest::newRow("nothing at all") << comment(Text(), Text(), Text()) << "" << "" << "" << "";
}

// Puts the record of the data row at index 1, below a full one, and compares each role with its
// column.
void TestListModels::comments()
{
    QFETCH(CommentsPtr, record);
    views::CommentsListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The row before shows a full comment; the row under test must not show any of it.
    model.setList(CommentsList::create({comment("Ben", "9 June", "Flamingos"), record}));
    const QModelIndex row = model.index(1);
    QTEST(model.data(row, views::CommentsListModel::AuthorRole).toString(), "author");
    QTEST(model.data(row, views::CommentsListModel::DateRole).toString(), "date");
    QTEST(model.data(row, views::CommentsListModel::CommentRole).toString(), "text");
    QTEST(model.data(row, views::CommentsListModel::SpokenRole).toString(), "spoken");
    // An absent author must still arrive as a string, not as an invalid value.
    QCOMPARE(model.data(row, views::CommentsListModel::AuthorRole).typeId(), QMetaType::QString);
}

// Lists built by hand may hold null pointers; the rows show empty texts instead of failing.
void TestListModels::nullElementsShowEmptyRows()
{
    views::CountriesListModel countries;
    countries.setList(CountriesList::create({nullptr}));
    QCOMPARE(countries.data(countries.index(0), views::CountriesListModel::TitleRole).toString(), QString());
    views::SitesListModel sites;
    sites.setList(SitesList::create({nullptr}));
    QCOMPARE(sites.data(sites.index(0), views::SitesListModel::SiteRole).toString(), QString());
    views::CommentsListModel comments;
    comments.setList(CommentsList::create({nullptr}));
    QCOMPARE(comments.data(comments.index(0), views::CommentsListModel::DateRole).toString(), QString());
}

// The models are read without a window, so a core application is enough.
QTEST_GUILESS_MAIN(TestListModels)
#include "tst_listmodels.moc"
