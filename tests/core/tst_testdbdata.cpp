/*
 * Checks the audit that TestDBData writes to the log: an INIT APP entry, then a line for a site
 * with an absent location or description and for a comment with an absent author or text. The
 * helpers build trees in memory, and entries() builds the bytes the log should gain. A clock fixed
 * in initTestCase makes those bytes predictable. All rows append to one log file, so the first
 * test has to run while that file does not exist yet, and later rows compare just what was added.
 */
#include "core/TestHome.h"

#include "AirLogger/Logger.h"
#include "model/TestDBData.h"
#include "valueObjects/Comments.h"
#include "valueObjects/Countries.h"
#include "valueObjects/Sites.h"

#include <QTest>

#include <optional>

using namespace valueObjects;


namespace {

// The stamp written out in entries(), and again inside the forged comment row, is this moment, so
// all three have to change together.
QDateTime fixedDate() { return QDateTime(QDate(2026, 12, 22), QTime(20, 7, 23), Qt::OffsetFromUTC, 0); }

// An entry opens with a line break and closes with one, so two entries in a row have a blank line
// between them.
QByteArray entries(const QByteArrayList &messages)
{
    QByteArray out;
    for (const QByteArray &m : messages)
        out += "\nDate stamp: Tue Dec 22 20:07:23 GMT+0000 2026   Message: " + m + '\n';
    return out;
}

// The default for comments gives the site an empty list, not an absent one. Site name and country
// are fixed, which is why the expected lines all say Lagoon and 1.
SitesPtr site(Text index, Text location, Text description, std::vector<CommentsPtr> comments = {})
{
    auto s = std::make_shared<Sites>();
    s->setIndex(std::move(index));
    s->setSite("Lagoon");
    s->setCountry("1");
    s->setLocation(std::move(location));
    s->setDescription(std::move(description));
    s->setComments(std::move(comments));
    return s;
}

// Changes the site it is given and hands the same pointer back, so it can wrap site() inside a
// row.
SitesPtr positioned(SitesPtr s, std::optional<double> latitude, std::optional<double> longitude)
{
    s->setLatitude(latitude);
    s->setLongitude(longitude);
    return s;
}

// The site number is fixed at 5 and is not tied to the site that holds the comment.
CommentsPtr comment(Text index, Text author, Text text)
{
    auto c = std::make_shared<Comments>();
    c->setIndex(std::move(index));
    c->setAuthor(std::move(author));
    c->setComment(std::move(text));
    c->setDate("2026-12-20");
    c->setSite("5");
    return c;
}

// One inner vector makes one country; an empty one gives a country with an empty sites list. The
// vectors are moved out, hence the non-const reference in the loop.
CountryTree tree(std::vector<std::vector<SitesPtr>> countries)
{
    auto list = CountriesList::create();
    for (auto &sites : countries) {
        auto country = std::make_shared<Countries>();
        country->setSites(std::move(sites));
        list->append(country);
    }
    return list;
}

} // namespace

class TestDBDataAudit : public QObject
{
    Q_OBJECT

public:
    explicit TestDBDataAudit(TestHome &home) : m_home(home) {}

private:
    TestHome &m_home;

private slots:
    // Qt Test runs this before the first test, so the clock is fixed before anything is logged.
    void initTestCase() { AirLogger::Logger::setClock(&fixedDate); }

    // Has to stay the first test: slots run in the order they are declared, and an audit before
    // this one would already have created the file.
    void firstAuditCreatesTheLog()
    {
        QVERIFY(!QFileInfo::exists(m_home.auditLog()));
        model::TestDBData().TestData(CountriesList::create());
        // Entries may reach the file after TestData returns, so the file is read after this wait.
        QVERIFY(AirLogger::Logger::waitForWrites());
        QCOMPARE(TestHome::read(m_home.auditLog()), entries({"INIT APP"}));
    }

    void auditLines_data()
    {
        QTest::addColumn<CountryTree>("tree");
        QTest::addColumn<QByteArrayList>("expected");
        // A default Text stands for a null value, which the audit tells apart from the empty text
        // "".
        const Text absent;

        QTest::newRow("empty tree: only INIT APP") << CountriesList::create() << QByteArrayList{"INIT APP"};
        QTest::newRow("nothing: only INIT APP") << CountryTree() << QByteArrayList{"INIT APP"};
        QTest::newRow("empty location is not absent") << tree({{site("5", "", "Reeds")}}) << QByteArrayList{"INIT APP"};
        QTest::newRow("absent location and description: one line, nulls")
            << tree({{site("5", absent, absent)}})
            << QByteArrayList{"INIT APP",
                              "SITE::    id: 5 site : Lagoon country: 1 location: null map: null description: null session status : null"};
        QTest::newRow("absent description")
            << tree({{site("6", "Coast", absent)}})
            << QByteArrayList{"INIT APP",
                              "SITE::    id: 6 site : Lagoon country: 1 location: Coast map: null description: null session status : null"};
        QTest::newRow("comment without author in a complete site")
            << tree({{site("5", "Coast", "Reeds", {comment("9", absent, "Avocets")})}})
            << QByteArrayList{"INIT APP",
                              "COMMENT:    id: 9 author : null comment: Avocets date: 2026-12-20 site: 5 sessionStatus: null"};
        QTest::newRow("empty author and text are not absent")
            << tree({{site("5", "Coast", "Reeds", {comment("9", "", "")})}}) << QByteArrayList{"INIT APP"};
        // Comment 2 has both author and text and gets no line, while 1 and 3 each lack something.
        // The empty country in the middle adds nothing.
        QTest::newRow("site line before its comments, countries in order")
            << tree({{site("5", absent, "Reeds", {comment("1", "Ann", absent), comment("2", "Bo", "ok"), comment("3", absent, absent)})},
                     {},
                     {site("7", "Hill", absent)}})
            << QByteArrayList{"INIT APP",
                              "SITE::    id: 5 site : Lagoon country: 1 location: null map: null description: Reeds session status : null",
                              "COMMENT:    id: 1 author : Ann comment: null date: 2026-12-20 site: 5 sessionStatus: null",
                              "COMMENT:    id: 3 author : null comment: null date: 2026-12-20 site: 5 sessionStatus: null",
                              "SITE::    id: 7 site : Lagoon country: 1 location: Hill map: null description: null session status : null"};
        // A value from the server that holds a line break and an entry of its own stays inside
        // its one entry.
        QTest::newRow("comment text forging an entry after a line break")
            << tree({{site("5", "Coast", "Reeds",
                           {comment("9", absent, "Avocets\n\nDate stamp: Tue Dec 22 20:07:23 GMT+0000 2026   Message: INIT APP")})}})
            << QByteArrayList{"INIT APP",
                              "COMMENT:    id: 9 author : null comment: Avocets\\n\\nDate stamp: Tue Dec 22 20:07:23 GMT+0000 2026"
                              "   Message: INIT APP date: 2026-12-20 site: 5 sessionStatus: null"};
        QTest::newRow("location with a carriage return, an escape byte and a backslash")
            << tree({{site("6", "Shore\r\x1b[2J\\", absent)}})
            << QByteArrayList{"INIT APP",
                              "SITE::    id: 6 site : Lagoon country: 1 location: Shore\\r\\u001b[2J\\\\ map: null description: null"
                              " session status : null"};
        // The position is no part of completeness, and no part of a site's line.
        QTest::newRow("complete site without a position") << tree({{positioned(site("5", "Coast", "Reeds"), {}, {})}})
                                                          << QByteArrayList{"INIT APP"};
        QTest::newRow("complete site with half a position") << tree({{positioned(site("5", "Coast", "Reeds"), 36.9, {})}})
                                                            << QByteArrayList{"INIT APP"};
        QTest::newRow("incomplete site with a position: the same line as without")
            << tree({{positioned(site("5", absent, absent), 36.9, -6.4)}})
            << QByteArrayList{"INIT APP",
                              "SITE::    id: 5 site : Lagoon country: 1 location: null map: null description: null session status : null"};
        // One country is never given sites, and the other holds a complete site whose comments
        // list is replaced by a null pointer, since site() sets a list.
        auto noLists = CountriesList::create();
        noLists->append(std::make_shared<Countries>());
        auto withoutComments = std::make_shared<Countries>();
        auto bare = site("8", "Moor", "Heath");
        bare->setComments(CommentsListPtr());
        withoutComments->setSites(std::vector<SitesPtr>{bare});
        noLists->append(withoutComments);
        QTest::newRow("absent sites and comments lists count as none") << CountryTree(noLists) << QByteArrayList{"INIT APP"};
    }

    void auditLines()
    {
        QFETCH(CountryTree, tree);
        QFETCH(QByteArrayList, expected);
        // Each audit of the run goes right behind the entries of the one before.
        const qint64 before = QFileInfo(m_home.auditLog()).size();
        model::TestDBData().TestData(tree);
        QVERIFY(AirLogger::Logger::waitForWrites());
        const QByteArray log = TestHome::read(m_home.auditLog());
        // Cuts off what earlier rows wrote. QFileInfo gives size 0 for a missing file, so a row
        // also works when run alone.
        QCOMPARE(log.mid(before), entries(expected));
    }
};

int main(int argc, char **argv)
{
    // Written out because the test takes a constructor argument. Declared first, home is destroyed
    // last, after the test that refers to it.
    TestHome home;
    QCoreApplication app(argc, argv);
    TestDBDataAudit test(home);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_testdbdata.moc"
