// The Store screen driven as QML offscreen: the rules of a row as one table of items, the taps
// on an item's kinds through a recording link opener, the addresses it refuses to open, the
// pictures it refuses to look up, the layout per profile and the list read once.
#include "core/TestHome.h"
#include "ui/ScreenHarness.h"
#include "ui/StoreFixture.h"
#include "views/StoreController.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using views::LinkOpener;
using storefixture::item;
using storefixture::RecordingLinkOpener;
using valueObjects::StoreItem;
using valueObjects::StoreItemList;

// Lets a StoreItem travel through a QTest data column and QFETCH. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(valueObjects::StoreItem)

namespace {

const char *const Link = "https://example.org/item";
const char *const Installed = "../assets/storeImages/wings-over-the-marismas.jpg";
const char *const Installed2 = "../assets/storeImages/seabird-cliffs.jpg";
// The folder without a file name after it, for the case of an item whose picture field names no
// picture.
const char *const Folder = "../assets/storeImages/";

// What a group is expected to do: not there, there and opening nothing, or opening an address.
const QString Hidden; // null
// Hidden is null and this one is not, though == calls the two equal. Code that reads the
// expectation must ask isNull() first, as rows() does.
const QString OpensNothing = QStringLiteral("");

} // namespace

// init() builds the harness and the recording opener afresh for each data row but opens no screen.
// The Store screen reads its items once, when it is made, so a test has to store them first and
// call openStore() afterwards.
class TestStoreScreen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void webAddress_data();
    void webAddress();

    void rows_data();
    void rows();
    void tapElsewhereOpensNothing();
    void keyboardAndScreenReader();
    void sampleItemsInOrder();

    void layout_data();
    void layout();

    void readOnceWhenMade();
    void nothingStored();

private:
    QQuickItem *openStore();
    // Returns only the row items the list view has created so far. In a long list, rows far from
    // the visible part have none, so a test must scroll to them first.
    static QList<QQuickItem *> rowsOf(QQuickItem *screen)
    {
        return ScreenHarness::items(ScreenHarness::item(screen, QStringLiteral("storeList")), QStringLiteral("StoreItem"));
    }
    // Whether a picture slot is drawn with a picture in it.
    static bool drawn(QQuickItem *slot)
    {
        // Visibility is not asked about here: a slot can be shown and still not be drawn, as with
        // a picture that is not installed.
        const QList<QQuickItem *> children = slot->childItems();
        return !children.isEmpty() && !children.first()->property("source").toUrl().isEmpty()
               && children.first()->property("status").toInt() == 1; // Image.Ready
    }

    // layout() and sampleItemsInOrder() replace it with a harness for another profile. cleanup()
    // then checks the warnings of whichever one is held last.
    std::unique_ptr<ScreenHarness> m_harness;
    std::unique_ptr<RecordingLinkOpener> m_opener;
};

void TestStoreScreen::init()
{
    // LinkOpener is called through static functions, and this object records what they open from
    // the moment it is made. It therefore exists before any screen that could be tapped.
    m_opener = std::make_unique<RecordingLinkOpener>();
    m_harness = std::make_unique<ScreenHarness>(phoneFacts());
    QVERIFY(m_harness->window());
    QVERIFY(QTest::qWaitForWindowExposed(m_harness->window()));
}

void TestStoreScreen::cleanup()
{
    // The warnings are copied out because they belong to the harness, which is gone when they are
    // checked. The harness can be null if init() failed early.
    const QStringList warnings = m_harness ? m_harness->warnings() : QStringList();
    // The screen goes before the opener its taps lead to.
    m_harness.reset();
    m_opener.reset();
    // Checked last, since a failure returns from the function and would skip the two resets.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

QQuickItem *TestStoreScreen::openStore()
{
    QQuickItem *screen = m_harness->open(QStringLiteral("Store"));
    // Waits until a row item exists or the list is known to be empty, so an empty store does not
    // use up the timeout. The result is dropped on purpose: after a timeout the caller's own row
    // checks fail.
    if (screen)
        (void)QTest::qWaitFor([&] { return !rowsOf(screen).isEmpty() || ScreenHarness::item(screen, "storeList")->property("count").toInt() == 0; });
    return screen;
}

void TestStoreScreen::webAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("opened"); // empty: refused

    QTest::newRow("https") << "https://example.org/store/a?x=1#top" << "https://example.org/store/a?x=1#top";
    QTest::newRow("http") << "http://example.org/b" << "http://example.org/b";
    // The scheme is compared without regard to case and comes out in lower case, while the rest of
    // the address stays as it was.
    QTest::newRow("scheme in capitals") << "HTTPS://example.org/c" << "https://example.org/c";
    QTest::newRow("local file") << "file:///etc/passwd" << "";
    QTest::newRow("script") << "javascript:alert(1)" << "";
    QTest::newRow("an app's own scheme") << "tarvelo://open/settings" << "";
    QTest::newRow("mail") << "mailto:shop@example.org" << "";
    QTest::newRow("ftp") << "ftp://example.org/file" << "";
    // With a single slash the text after the scheme is a path, so the address has the right scheme
    // but no host to open.
    QTest::newRow("https without a host") << "https:/store" << "";
    QTest::newRow("no scheme") << "//example.org/store" << "";
    QTest::newRow("relative path") << "store/item" << "";
    QTest::newRow("empty") << "" << "";
    // The blank is refused, not encoded as %20. The next row shows that a leading blank is not
    // trimmed either.
    QTest::newRow("blank inside the address") << "https://example.org/a b" << "";
    QTest::newRow("leading blank") << " https://example.org/" << "";
}

void TestStoreScreen::webAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, opened);
    QCOMPARE(LinkOpener::webAddress(address).toString(QUrl::FullyEncoded), opened);
    QCOMPARE(LinkOpener::openWebAddress(address), !opened.isEmpty());
    // The opener is new for each data row and webAddress() only parses, so an accepted address is
    // recorded once, by openWebAddress().
    QCOMPARE(m_opener->opened.size(), opened.isEmpty() ? 0 : 1);
}

void TestStoreScreen::rows_data()
{
    // For each picture, slot says whether its place in the row is visible and drawn whether a
    // picture has loaded into it.
    QTest::addColumn<StoreItem>("storeItem");
    QTest::addColumn<bool>("slot1");
    QTest::addColumn<bool>("drawn1");
    QTest::addColumn<bool>("slot2");
    QTest::addColumn<bool>("drawn2");
    // What a tap on each group opens; Hidden: the group is not shown.
    QTest::addColumn<QString>("dvd");
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("pack");

    const QString link = QString::fromLatin1(Link);
    const char *own = "https://example.org/item/pack";
    // The three kind texts follow one rule: "true" opens the item's own link, "false" hides the
    // group, and other text is taken as an address of its own. Here dvd opens Link, book is hidden
    // and pack opens its own address.
    QTest::newRow("dvd true, book false, pack its own address")
        << item("A", Link, Installed, Installed2, "true", "false", own) << true << true << true << true << link << Hidden
        << QString::fromLatin1(own);
    QTest::newRow("all three kinds, two own addresses")
        << item("B", Link, Installed, "", "http://example.org/dvd", "true", "https://example.org/book")
        << true << true << false << false << "http://example.org/dvd" << link << "https://example.org/book";
    // Nothing is left after the folder, so this counts as no picture, the same as an empty field:
    // the slot is hidden rather than shown empty.
    QTest::newRow("first picture names only the folder, second is empty")
        << item("C", Link, Folder, "", "true", "false", "false") << false << false << false << false << link << Hidden << Hidden;
    QTest::newRow("a bare installed file name is inside the folder")
        << item("D", Link, "seabird-cliffs.jpg", Installed, "false", "true", "false") << true << true << true << true
        << Hidden << link << Hidden;
    QTest::newRow("a picture that is not installed leaves its slot empty")
        << item("E", Link, "../assets/storeImages/not-shipped.jpg", Installed, "false", "false", "true")
        << true << false << true << true << Hidden << Hidden << link;
    // The first path begins with the right folder and leaves it only through the "..", so checking
    // the prefix alone would let it pass. The slot stays visible but nothing is loaded.
    QTest::newRow("pictures that would leave the folder: parent folder, absolute path")
        << item("F", Link, "../assets/storeImages/../maps/spain.png", "/etc/passwd", "true", "false", "false")
        << true << false << true << false << link << Hidden << Hidden;
    QTest::newRow("pictures that would leave the folder: web address, backslash")
        << item("G", Link, "https://example.org/cover.jpg", "..\\assets\\storeImages\\x.jpg", "true", "false", "false")
        << true << false << true << false << link << Hidden << Hidden;
    QTest::newRow("pictures that would leave the folder: subfolder, drive")
        << item("H", Link, "../assets/storeImages/sub/x.jpg", "C:x.jpg", "true", "false", "false")
        << true << false << true << false << link << Hidden << Hidden;
    // A refused address of its own does not fall back to the item's link, valid as that is here.
    // The groups still show.
    QTest::newRow("own links of refused schemes open nothing")
        << item("I", Link, "", "", "javascript:alert(1)", "file:///etc/passwd", "tarvelo://buy") << false << false << false
        << false << OpensNothing << OpensNothing << OpensNothing;
    // The refused item link affects only the group set to "true". The book has an address of its
    // own and opens it.
    QTest::newRow("an item link of a refused scheme opens nothing")
        << item("J", "file:///home", "", "", "true", "https://example.org/ok", "false") << false << false << false << false
        << OpensNothing << "https://example.org/ok" << Hidden;
    QTest::newRow("an empty kind text shows its group and opens the item's link")
        << item("K", Link, "", "", "", "false", "false") << false << false << false << false << link << Hidden << Hidden;
    // The comparison with "true" minds the case. TRUE is then read as an address, has no scheme
    // and opens nothing.
    QTest::newRow("capitalised TRUE is not true: it is an own link, and no address")
        << item("L", Link, "", "", "TRUE", "false", "false") << false << false << false << false << OpensNothing << Hidden
        << Hidden;
    // Fields that were not set at all hide their groups, unlike the empty dvd text two rows above,
    // which shows its group.
    QTest::newRow("an item without any field shows an empty row") << StoreItem() << false << false << false << false << Hidden
                                                                   << Hidden << Hidden;
}

void TestStoreScreen::rows()
{
    // slot1 and slot2 are not fetched, because QTEST further down reads these columns by name.
    QFETCH(StoreItem, storeItem);
    QFETCH(bool, drawn1);
    QFETCH(bool, drawn2);
    QFETCH(QString, dvd);
    QFETCH(QString, book);
    QFETCH(QString, pack);
    // Has to come before openStore(), since the screen does not pick up items stored later.
    storefixture::store({storeItem});
    QQuickItem *screen = openStore();
    const QList<QQuickItem *> rows = rowsOf(screen);
    QCOMPARE(rows.size(), 1);
    QQuickItem *row = rows.first();
    QCOMPARE(row->property("title").toString(), storeItem.title.toString());

    QQuickItem *slot1 = ScreenHarness::item(row, QStringLiteral("ImageHolder1"));
    QQuickItem *slot2 = ScreenHarness::item(row, QStringLiteral("ImageHolder2"));
    QTEST(slot1->isVisible(), "slot1");
    QTEST(slot2->isVisible(), "slot2");
    // Loading a picture can finish after the row appears, hence the retry.
    QTRY_COMPARE(drawn(slot1), drawn1);
    QTRY_COMPARE(drawn(slot2), drawn2);

    const std::pair<const char *, QString> kinds[] = {{"dvdGroup", dvd}, {"bookGroup", book}, {"packGroup", pack}};
    for (const auto &[name, expected] : kinds) {
        QQuickItem *group = ScreenHarness::item(row, QString::fromLatin1(name));
        QVERIFY(group);
        // A null expectation means that the group must be hidden. There is then nothing to tap, so
        // the loop moves on.
        QCOMPARE(group->isVisible(), !expected.isNull());
        if (expected.isNull())
            continue;
        // Cleared before each tap, so the comparison sees only what this group opened.
        m_opener->opened.clear();
        m_harness->click(group);
        const QList<QUrl> wanted = expected.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(expected)};
        QCOMPARE(m_opener->opened, wanted);
    }
}

void TestStoreScreen::tapElsewhereOpensNothing()
{
    // All three kinds are on, so each group is there and the item has a valid link. A tap that
    // strayed into a group, or a row that opened the link itself, would be recorded.
    storefixture::store({item("A long enough title", Link, Installed, Installed2, "true", "true", "true")});
    QQuickItem *screen = openStore();
    QQuickItem *row = rowsOf(screen).value(0);
    QVERIFY(row);
    for (const char *part : {"titleText", "descriptionText", "ImageHolder1", "ImageHolder2", "separator"})
        m_harness->click(ScreenHarness::item(row, QString::fromLatin1(part)));
    QVERIFY(m_opener->opened.isEmpty());
}

void TestStoreScreen::keyboardAndScreenReader()
{
    // Book is "false", so its group is hidden and Tab must go straight from dvd to pack.
    storefixture::store({item("Wings", Link, "", "", "true", "false", "https://example.org/pack")});
    QQuickItem *screen = openStore();
    QQuickItem *row = rowsOf(screen).value(0);
    QVERIFY(row);
    QAccessibleInterface *rowAccess = QAccessible::queryAccessibleInterface(row);
    QVERIFY(rowAccess);
    QCOMPARE(rowAccess->role(), QAccessible::ListItem);
    QCOMPARE(rowAccess->text(QAccessible::Name), QStringLiteral("Wings"));

    QQuickItem *dvd = ScreenHarness::item(row, QStringLiteral("dvdGroup"));
    QAccessibleInterface *dvdAccess = QAccessible::queryAccessibleInterface(dvd);
    QCOMPARE(dvdAccess->role(), QAccessible::Button);
    // The title is part of the name so that a screen reader can tell the same button in different
    // rows apart.
    QCOMPARE(dvdAccess->text(QAccessible::Name), QStringLiteral("DVD: Wings"));
    QVERIFY(dvdAccess->actionInterface());
    dvdAccess->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_opener->opened, QList<QUrl>{QUrl(QString::fromLatin1(Link))});

    // Tab goes from the screen to the groups, one after the other; Space, Return and Enter
    // open them.
    QQuickItem *pack = ScreenHarness::item(row, QStringLiteral("packGroup"));
    // Gives the first Tab a known starting point.
    screen->forceActiveFocus();
    QTest::keyClick(m_harness->window(), Qt::Key_Tab);
    QCOMPARE(m_harness->window()->activeFocusItem(), dvd);
    QTest::keyClick(m_harness->window(), Qt::Key_Tab);
    QCOMPARE(m_harness->window()->activeFocusItem(), pack);
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(m_harness->window(), key);
    // One opening came from the press on dvd and three from the keys on pack, so 1 + 3 = 4.
    QCOMPARE(m_opener->opened.size(), 4);
    QCOMPARE(m_opener->opened.last(), QUrl(QStringLiteral("https://example.org/pack")));
}

// The server's sample shelves: every row in order, the pictures they name installed.
void TestStoreScreen::sampleItemsInOrder()
{
    StoreItemList items;
    {
        const QByteArray json = TestHome::read(QStringLiteral(TARVELO_TEST_DATA "/../../server/sample-data/sample-data.json"));
        const QJsonArray array = QJsonDocument::fromJson(json).object().value(QStringLiteral("storeItems")).toArray();
        // A missing or unreadable file parses to an empty array, and the loops below would then
        // pass without having checked anything.
        QVERIFY(!array.isEmpty());
        for (const QJsonValue &v : array) {
            StoreItem i;
            // StoreItemFields pairs each JSON name with a member pointer, so the copy follows the
            // type's own list of fields. A name missing from the JSON leaves the field unset,
            // which is different from empty: an unset kind hides its group.
            for (const auto &[name, field] : valueObjects::StoreItemFields)
                if (v.toObject().contains(QLatin1String(name)))
                    i.*field = v.toObject().value(QLatin1String(name)).toString();
            items.push_back(i);
        }
    }
    storefixture::store(items);
    // Replaces the harness from init() with one for this profile. The items are stored already, so
    // the screen opened next reads them.
    m_harness = std::make_unique<ScreenHarness>(profileFacts(320, {640, 960}));
    QQuickItem *screen = openStore();
    auto *list = qobject_cast<QQuickItem *>(ScreenHarness::item(screen, QStringLiteral("storeList")));
    QCOMPARE(list->property("count").toInt(), int(items.size()));
    for (int i = 0; i < int(items.size()); ++i) {
        // Row items exist only near the visible part, so each position is scrolled into view
        // before its row is looked up.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 2 /* ListView.Contain */));
        QQuickItem *row = nullptr;
        // The list may create the row item after the scroll, so the search by title is repeated
        // until it turns up.
        QTRY_VERIFY((row = [&]() -> QQuickItem * {
            for (QQuickItem *r : rowsOf(screen))
                if (r->property("title").toString() == items[i].title.toString())
                    return r;
            return nullptr;
        }()));
        // Every picture the sample names is one of ours.
        for (const char *slot : {"ImageHolder1", "ImageHolder2"}) {
            // A hidden slot means the item names no picture there, and is skipped. A visible one
            // must end up with a loaded picture.
            QQuickItem *s = ScreenHarness::item(row, QString::fromLatin1(slot));
            if (s->isVisible())
                QTRY_VERIFY2(drawn(s), qPrintable(items[i].title.toString() + QLatin1Char(' ') + QLatin1String(slot)));
        }
    }
}

void TestStoreScreen::layout_data()
{
    QTest::addColumn<double>("appDpi");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("textSize");

    // The scale does not follow from the dpi alone: 160 dpi gives 1.0, 0.9 or 0.5 depending on the
    // screen size. Only the smallest screen has the smaller text as well.
    QTest::newRow("320 dpi") << 320.0 << QSize(640, 960) << 1.0 << 12;
    QTest::newRow("240 dpi") << 240.0 << QSize(480, 800) << 0.75 << 12;
    QTest::newRow("240 dpi on a playbook") << 240.0 << QSize(600, 1024) << 0.75 << 12;
    QTest::newRow("tablet") << 160.0 << QSize(768, 1024) << 1.0 << 12;
    QTest::newRow("playbook") << 160.0 << QSize(600, 1024) << 0.9 << 12;
    QTest::newRow("phone") << 160.0 << QSize(320, 480) << 0.5 << 10;
}

void TestStoreScreen::layout()
{
    QFETCH(double, appDpi);
    QFETCH(QSize, size);
    storefixture::store({item("A", Link, "", "", "true", "false", "false")});
    m_harness = std::make_unique<ScreenHarness>(profileFacts(appDpi, size));
    QQuickItem *screen = openStore();
    QQuickItem *list = ScreenHarness::item(screen, QStringLiteral("storeList"));
    QQuickItem *row = rowsOf(screen).value(0);
    QVERIFY(row);
    QTEST(row->scale(), "scale");
    // The row is laid out wider by the inverse of its scale. At 0.5, a list 320 wide needs a row
    // of 640.
    QCOMPARE(row->width() * row->scale(), list->width()); // the scaled row spans the list
    // The introduction is looked up inside the list, so it scrolls together with the rows.
    const QList<QQuickItem *> paragraphs = ScreenHarness::items(list, QStringLiteral("introParagraph"));
    QCOMPARE(paragraphs.size(), 3);
    for (QQuickItem *p : paragraphs) {
        QTEST(p->property("font").value<QFont>().pixelSize(), "textSize");
        QVERIFY(!p->property("text").toString().isEmpty());
    }
    // The screen opens at the start of the introduction.
    QTRY_COMPARE(paragraphs.first()->mapToItem(list, QPointF(0, 0)).y(), ScreenHarness::item(list, "intro")->property("topPadding").toReal());
}

// Items stored after the screen was made show only on a screen made later (the next start).
void TestStoreScreen::readOnceWhenMade()
{
    storefixture::store({item("A", Link, "", "", "true", "false", "false"), item("B", Link, "", "", "true", "false", "false")});
    QQuickItem *screen = openStore();
    QQuickItem *list = ScreenHarness::item(screen, QStringLiteral("storeList"));
    QCOMPARE(list->property("count").toInt(), 2);

    storefixture::store({item("C", Link, "", "", "true", "false", "false")});
    // Covering the screen and coming back hides and shows it again, which must not make it read
    // the store anew.
    m_harness->cover();
    m_harness->back();
    QCOMPARE(list->property("count").toInt(), 2);
    QCOMPARE(rowsOf(screen).value(0)->property("title").toString(), QStringLiteral("A"));
    // A tap still opens the address of the row as it was read.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 1), Q_ARG(int, 2 /* ListView.Contain */));
    QQuickItem *second = nullptr;
    QTRY_VERIFY((second = rowsOf(screen).value(1)) && second->property("title").toString() == QLatin1String("B"));
    m_harness->click(ScreenHarness::item(second, QStringLiteral("dvdGroup")));
    QCOMPARE(m_opener->opened.size(), 1);

    // A new controller stands for the next start: it reads the store as it is now, with item C
    // alone.
    views::StoreController later;
    QCOMPARE(later.model()->count(), 1);
    // openKind() reports whether an address was opened. The only row is 0, so row 1 is out of
    // range and gives false, as does the unknown kind further down.
    QVERIFY(!later.openKind(1, QStringLiteral("dvd")));
    QVERIFY(!later.openKind(0, QStringLiteral("book"))); // a hidden group
    QVERIFY(!later.openKind(0, QStringLiteral("poster")));
    QVERIFY(later.openKind(0, QStringLiteral("dvd")));
}

void TestStoreScreen::nothingStored()
{
    storefixture::store({});
    QQuickItem *screen = openStore();
    QQuickItem *list = ScreenHarness::item(screen, QStringLiteral("storeList"));
    QCOMPARE(list->property("count").toInt(), 0);
    // The introduction does not depend on the items: its three paragraphs stay, and the note shows
    // along with them.
    QCOMPARE(ScreenHarness::items(list, QStringLiteral("introParagraph")).size(), 3);
    QVERIFY(ScreenHarness::item(list, QStringLiteral("emptyNote"))->isVisible());
}

int main(int argc, char **argv)
{
    // Comes first so that it outlives the application and the screens, whose controllers read the
    // store.
    TestHome home;
    QGuiApplication app(argc, argv);
    TestStoreScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storescreen.moc"
