// The app as a screen reader and a keyboard meet it: the real Main.qml offscreen, read through
// Qt's accessibility interface (what AT-SPI or TalkBack hands to a screen reader) and driven
// by its press actions alone, or by keys alone.
#include "shell/MainHarness.h"
#include "shell/UiTestEnvironment.h"
#include "ui/StoreFixture.h"
#include "ui/UiFixture.h"

#include "model/proxy/CurrentProxy.h"
#include "views/AboutController.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QtTest>

using namespace uifixture;

namespace {

// One element a screen reader finds.
struct Node {
    // A Node is a copy taken while the tree is walked: name, role, actions and selection do not
    // follow later changes of the element. Take a new list with showing() after anything that may
    // have changed the screen.
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QStringList actions;
    bool selected = false;
    // Borrowed from Qt, which deletes an interface together with the item it stands for. step()
    // therefore uses it right after finding it, and the other helpers read only the copied fields.
    QAccessibleInterface *iface = nullptr;
};

// The role words the tables may use. matches() turns an unlisted word into NoRole, so the pattern
// would not find an element of the intended role. Add a role here before naming it in a table.
const QHash<QString, QAccessible::Role> &roleNames()
{
    static const QHash<QString, QAccessible::Role> names{
        {"Button", QAccessible::Button},       {"PageTab", QAccessible::PageTab},
        {"StaticText", QAccessible::StaticText}, {"List", QAccessible::List},
        {"ListItem", QAccessible::ListItem},   {"Indicator", QAccessible::Indicator},
        {"Graphic", QAccessible::Graphic},     {"CheckBox", QAccessible::CheckBox},
        {"EditableText", QAccessible::EditableText}, {"Heading", QAccessible::Heading},
        {"AlertMessage", QAccessible::AlertMessage}, {"Pane", QAccessible::Pane},
    };
    return names;
}

// Searches the table backwards, from role to word, for messages only. A role that is not listed is
// printed as its enum number, so describe() still shows the element.
QString roleName(QAccessible::Role role) { return roleNames().key(role, QString::number(role)); }

// The actions a table names, by the short names it uses.
const QHash<QString, QString> &actionNames()
{
    // The right side comes from Qt's own functions, because these are the names that actionNames()
    // of an interface returns and doAction() expects. step() also uses the left side to tell an
    // action prefix from an ordinary name containing a colon.
    static const QHash<QString, QString> names{
        {"press", QAccessibleActionInterface::pressAction()},
        {"increase", QAccessibleActionInterface::increaseAction()},
        {"decrease", QAccessibleActionInterface::decreaseAction()},
        {"scrollLeft", QAccessibleActionInterface::scrollLeftAction()},
        {"scrollRight", QAccessibleActionInterface::scrollRightAction()},
        {"scrollUp", QAccessibleActionInterface::scrollUpAction()},
        {"scrollDown", QAccessibleActionInterface::scrollDownAction()},
    };
    return names;
}

// Walks the tree depth first and appends each element before its children. Skipping an invisible
// child also skips everything below it, so nothing inside a covered screen reaches the list even
// if a descendant does not report itself invisible.
void collect(QAccessibleInterface *iface, QList<Node> &out)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        // What is not shown is not offered: a hidden tab, a covered screen, a state's hidden part.
        if (!child || child->state().invisible)
            continue;
        Node n;
        n.role = child->role();
        n.name = child->text(QAccessible::Name);
        // An element without an action interface, such as a plain text, gets an empty list. A
        // pattern that asks for an action then fails on it without a special case.
        n.actions = child->actionInterface() ? child->actionInterface()->actionNames() : QStringList();
        n.selected = child->state().selected;
        n.iface = child;
        out << n;
        collect(child, out);
    }
}

// The showing elements below the window, in tree order.
QList<Node> showing(QQuickWindow *window)
{
    QList<Node> out;
    // The window's own interface serves as the root and is not in the result. If Qt has no
    // interface for the window the list is empty, which the callers see as nothing found.
    if (QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window))
        collect(root, out);
    return out;
}

// Writes one line per element in nearly the form of the patterns, such as a role word, a name and
// the actions, so a failure message can be compared with the table. The actions appear under Qt's
// names, not under the short ones.
QString describe(const QList<Node> &nodes)
{
    QStringList lines;
    for (const Node &n : nodes)
        lines << QStringLiteral("  %1|%2|%3%4").arg(roleName(n.role), n.name, n.actions.join(','),
                                                   n.selected ? QStringLiteral(" selected") : QString());
    return lines.join('\n');
}

// "Role|Name" or "Role|Name|press,increase,selected"; a name ending in * matches by its start.
bool matches(const Node &n, const QString &pattern)
{
    // value() gives an empty text for a field that is not there, so "Button|Map" asks nothing
    // about actions. "PageTab|About|press,selected" splits into the role PageTab, the name About
    // and two wants, which must both hold.
    const QStringList fields = pattern.split('|');
    if (roleNames().value(fields.value(0), QAccessible::NoRole) != n.role)
        return false;
    const QString name = fields.value(1);
    // "StaticText|Version: *" loses its star and compares the start with "Version: ", so the
    // version itself may change. "AlertMessage|*" has nothing before the star and accepts an alert
    // with whatever name. Without a star the name must be equal, so "Map" does not match "Map
    // area".
    if (name.endsWith('*') ? !n.name.startsWith(name.chopped(1)) : n.name != name)
        return false;
    // The wants are a minimum: further actions or a selection that the pattern does not mention
    // are no reason to reject. "PageTab|Countries|press" thus matches the tab whether or not it is
    // selected. A word missing from actionNames() is looked up as it stands.
    for (const QString &want : fields.value(2).split(',', Qt::SkipEmptyParts)) {
        if (want == QLatin1String("selected") ? !n.selected : !n.actions.contains(actionNames().value(want, want)))
            return false;
    }
    return true;
}

// The showing elements a screen reader would announce by role alone: every control, list,
// row, indicator, field and picture must say what it is.
QList<Node> withoutName(const QList<Node> &nodes)
{
    // StaticText and AlertMessage are left out of the set, so an element of either role may be
    // nameless without being reported.
    static const QSet<QAccessible::Role> named{
        QAccessible::Button,   QAccessible::PageTab,      QAccessible::List,    QAccessible::ListItem,
        QAccessible::Indicator, QAccessible::CheckBox,    QAccessible::EditableText, QAccessible::Graphic,
        QAccessible::Heading,  QAccessible::Pane,
    };
    QList<Node> out;
    // The name is trimmed first, so one made of spaces counts as missing, just as it would tell a
    // listener nothing.
    for (const Node &n : nodes)
        if (named.contains(n.role) && n.name.trimmed().isEmpty())
            out << n;
    return out;
}

// The patterns that some node matches (shown true) or that no node matches (shown false).
QStringList patternsWhere(const QList<Node> &nodes, const QStringList &patterns, bool shown)
{
    // With a Back button showing and no Map button, the patterns "Button|Back" and "Button|Map"
    // give "Button|Map" for shown false and "Button|Back" for shown true. The order of the
    // patterns is kept, which makes the joined text in a message easy to follow.
    QStringList out;
    for (const QString &pattern : patterns) {
        const bool found = std::any_of(nodes.begin(), nodes.end(), [&](const Node &n) { return matches(n, pattern); });
        if (found == shown)
            out << pattern;
    }
    return out;
}

// An empty result means that each pattern found at least one element, so tests check it with
// isEmpty(). Several patterns may be met by the same element.
QStringList missing(const QList<Node> &nodes, const QStringList &patterns) { return patternsWhere(nodes, patterns, false); }

QStringList present(const QList<Node> &nodes, const QStringList &patterns) { return patternsWhere(nodes, patterns, true); }

// The value at a dotted property path of an object ("controller.countryName").
QVariant valueAt(QObject *object, const QString &path)
{
    // Each part is read from the object the previous part led to: "controller.countryName" first
    // reads controller, takes it as a QObject, then reads countryName from it. The value of the
    // last part is returned and need not be an object.
    QVariant v;
    for (const QString &part : path.split('.')) {
        // A part that is not an object ends the walk with an invalid QVariant, as does a null
        // start. It reads as false or as an empty text, and settle() counts on this for screens
        // whose controller lacks the property asked for.
        if (!object)
            return {};
        v = object->property(part.toUtf8().constData());
        object = v.value<QObject *>();
    }
    return v;
}

// The words a key sequence may contain. keys() checks that a word is listed before it looks it up,
// as value() would otherwise hand back a default key and the sequence would go on with a
// meaningless press.
const QHash<QString, Qt::Key> &keyNames()
{
    static const QHash<QString, Qt::Key> keys{
        {"Tab", Qt::Key_Tab},       {"Backtab", Qt::Key_Backtab}, {"Left", Qt::Key_Left},
        {"Right", Qt::Key_Right},   {"Up", Qt::Key_Up},           {"Down", Qt::Key_Down},
        {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter},     {"Space", Qt::Key_Space},
        {"Escape", Qt::Key_Escape}, {"Backspace", Qt::Key_Backspace}, {"Plus", Qt::Key_Plus},
        {"Minus", Qt::Key_Minus},
    };
    return keys;
}

bool isFocusRing(QQuickItem *item)
{
    // For a type defined in QML the class name is the type's name followed by a generated suffix,
    // so an exact comparison would fail. Only the start is compared.
    return QByteArray(item->metaObject()->className()).startsWith("FocusRing");
}

// Searches the children at any depth, since the ring may be nested inside a control's background
// or content. The item itself is not tested. isVisible() also takes hidden ancestors into account,
// so a ring inside a hidden part does not count.
bool showsFocusRing(QQuickItem *item)
{
    if (!item)
        return false;
    for (QQuickItem *child : item->childItems())
        if ((isFocusRing(child) && child->isVisible()) || showsFocusRing(child))
            return true;
    return false;
}

// Three different addresses, so that the one recorded by the opener tells which button was
// pressed: the first item's DVD leads to WingsLink, its pack to PackLink, and the second item's
// book to CliffsLink.
const char *const WingsLink = "https://example.org/store/wings";
const char *const PackLink = "https://example.org/store/wings-pack";
const char *const CliffsLink = "https://example.org/store/cliffs";

} // namespace

// The tests are tables. A row gives a path of steps, which follow() performs on a freshly built
// app, and then the state expected at the end. Qt Test runs init() and cleanup() around each row,
// so rows do not depend on one another or on their order. Each step waits for the app to come to
// rest, so the next one finds the new screen.
class TestAccessibility : public QObject
{
    Q_OBJECT

public:
    explicit TestAccessibility(UiTestEnvironment &) {}

private:
    // Built by init() and released by cleanup() for each row, so stacks, focus and the selected
    // tab start afresh.
    std::unique_ptr<MainHarness> m_main;
    // The Store's kinds open their pages here rather than in a browser.
    std::unique_ptr<storefixture::RecordingLinkOpener> m_opener;

    // What a check names: "opened" is the last address handed to the browser, anything else
    // a property path of the screen on top of the tab.
    QString checked(int tab, const QString &path) const
    {
        // While nothing has been opened the result is an empty text, which is what the check
        // "opened=" in the keys table compares with.
        if (path == QLatin1String("opened"))
            return m_opener->opened.isEmpty() ? QString() : m_opener->opened.last().toString();
        // Values are compared as texts, so a table can write a number as 1.25 and a flag as true
        // or false.
        return valueAt(m_main->top(tab), path).toString();
    }

    // The selected tab's stack at rest, a list fill that was due has run and a map picture
    // that was loading has loaded.
    bool settle() const
    {
        // The selected tab is read again on each try, because the action just performed may still
        // be switching it. A screen that does not come to rest within five seconds gives false,
        // which travels through step() and follow() to the QVERIFY of the test.
        return QTest::qWaitFor([&] {
            const int tab = m_main->currentTab();
            if (m_main->stack(tab)->property("busy").toBool())
                return false;
            QQuickItem *top = m_main->top(tab);
            // A missing top item counts as not ready. A screen without these controller properties
            // counts as ready, because valueAt() then gives an invalid value that reads as false.
            return top && !valueAt(top, QStringLiteral("controller.fillPending")).toBool()
                && !valueAt(top, QStringLiteral("controller.loading")).toBool();
        }, 5000);
    }

    // Presses the showing element named `what` through its accessibility press action, or
    // "action:name" does another action of it ("increase:Map area"); or "state:X" switches the
    // About screen to state X, as the shell does.
    bool step(const QString &what)
    {
        if (what.startsWith(QLatin1String("state:"))) {
            // What follows the six characters of "state:" is the state's name. This branch does
            // not wait, so a test using it has to retry its own checks, as screens() does for the
            // exposed elements.
            m_main->about()->setState(what.mid(6));
            return true;
        }
        // "push:views/X.qml" puts a screen on the selected tab, as the flows that lead there do.
        if (what.startsWith(QLatin1String("push:"))) {
            // "push:views/FBLogin.qml" becomes "views/FBLogin.qml". The push goes on top of
            // whatever the earlier steps of the path opened, so the depth grows by one.
            m_main->push(m_main->currentTab(), what.mid(5));
            return settle();
        }
        // section() returns the whole text when there is no colon, so prefix equals what for a
        // plain name such as "Back".
        const QString prefix = what.section(':', 0, 0);
        // A colon alone does not make an action. In "increase:Map area" the part before it is a
        // known action, so the name is "Map area". In "Pack: Wings over the marismas" it is not,
        // so the full text stays the name and is pressed. A control whose name began with an
        // action word and a colon could not be pressed by its plain name.
        const bool other = prefix != what && actionNames().contains(prefix);
        const QString name = other ? what.mid(prefix.size() + 1) : what;
        const QString action = actionNames().value(other ? prefix : QStringLiteral("press"));
        Node target;
        // The tree is read anew on each try, so an element that appears late is still found. Both
        // name and action must fit, since a tab, a title text and a list can all be called
        // "Countries". The first fit in tree order is taken.
        const bool found = QTest::qWaitFor([&] {
            for (const Node &n : showing(m_main->window())) {
                if (n.name == name && n.actions.contains(action)) {
                    target = n;
                    return true;
                }
            }
            return false;
        }, 5000);
        if (!found) {
            // The message lists what was showing, which usually tells at once whether the path
            // ended on another screen or a name has changed.
            qWarning().noquote() << "nothing named" << name << "with" << action << "among\n"
                                 << describe(showing(m_main->window()));
            return false;
        }
        // The action is done through the interface and no mouse event is sent, so this shows that
        // the control works without a pointer. The screen is then given time to settle, and a
        // time-out there makes the step fail.
        target.iface->actionInterface()->doAction(action);
        return settle();
    }

    bool follow(const QStringList &path)
    {
        // Stops at the first step that fails, because the later names belong to screens that were
        // not reached. An empty path succeeds and leaves the app on its About tab.
        for (const QString &s : path)
            if (!step(s))
                return false;
        return true;
    }

    // A failing macro returns from this helper and not from the test that called it. The failure
    // is recorded by then, but the caller goes on with its next line.
    void checkOutcome(int tab, const QString &top, int depth, const QString &check)
    {
        // A screen may leave on its own a moment later (the login screen's Cancel).
        QCOMPARE(m_main->currentTab(), tab);
        QTRY_COMPARE(m_main->top(tab)->objectName(), top);
        QTRY_COMPARE(m_main->depth(tab), depth);
        if (!check.isEmpty()) {
            // A check reads "path=value". section('=', 0, 0) is the path and section('=', 1) is
            // everything after the first equals sign, so a value containing another one stays
            // whole.
            QTRY_COMPARE(checked(tab, check.section('=', 0, 0)), check.section('=', 1));
        }
    }

private slots:
    // The calls before the harness go through static functions, so what they set outlives a single
    // app and has to be set again for each row. They come first because the app reads this state
    // as it starts.
    void init()
    {
        views::AboutController::resetBootedForTest();
        store(sample());
        m_opener = std::make_unique<storefixture::RecordingLinkOpener>();
        // Two Store items: the first offered as a DVD and a pack, the second as a book.
        storefixture::store({storefixture::item("Wings over the marismas", WingsLink, "", "", "true", "false", PackLink),
                             storefixture::item("Seabird cliffs", CliffsLink, "", "", "false", "true", "false")});
        // Both positions return to 0, so that an index of 1 checked in pressActions() can come
        // only from a press in the same row.
        model::proxy::CurrentProxy::setCountryIndex(0);
        model::proxy::CurrentProxy::setSiteIndex(0);
        // No data service is configured: the start-up call fails at once and the stored tree shows.
        m_main = std::make_unique<MainHarness>();
        QVERIFY(m_main->window());
        // Key events and the active focus item need an active window, so the tests that send keys
        // cannot start before this has succeeded.
        m_main->window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_main->window()));
        QVERIFY(m_main->waitForStartup());
        // The tab bar is hidden in the AboutData and NoData states, as the rows for them check. A
        // path that begins with a tab therefore has to wait until the screen has reached the About
        // state.
        QTRY_COMPARE(m_main->aboutState(), QStringLiteral("About"));
    }
    void cleanup()
    {
        // The app goes before the opener. The opener's destructor installs a null opener, and in
        // this order no screen is alive at that moment to ask for a page.
        m_main.reset();
        m_opener.reset();
    }

    // Each screen, reached through press actions alone: what a screen reader finds there, what
    // it must not find (a covered screen, a hidden tab or state), and where the presses led.
    void screens_data()
    {
        // The columns are the steps to take, the index of the tab that must then be selected (0
        // About, 1 Countries, 2 Store, 3 Settings), the object name of its top screen, the number
        // of screens on its stack with the root counted as 1, and the patterns that must and must
        // not match.
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("top");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QStringList>("exposed");
        QTest::addColumn<QStringList>("hidden");

        // These patterns say nothing about selection, so the same list serves on whichever tab is
        // open. A row adds a pattern with "selected" for the one tab that should have it.
        const QStringList tabs{"PageTab|About|press", "PageTab|Countries|press", "PageTab|Store|press",
                               "PageTab|Settings|press"};
        // Paths are built on one another: pressing the tab leaves depth 1, the Spain row brings 2,
        // and the site added in latestPath brings 3. Renaming a country or site in sample()
        // changes these steps too.
        const QStringList sitesPath{"Countries", "Spain"};
        const QStringList latestPath = sitesPath + QStringList{"Do\u00f1ana"};

        QTest::newRow("About")
            << QStringList() << 0 << "About" << 1
            << tabs + QStringList{"PageTab|About|press,selected", "StaticText|About",
                                  "StaticText|Birding sites around the world*",
                                  "StaticText|Works offline after the first synchronisation.", "StaticText|Version: *"}
            << QStringList{"Indicator|Loading", "List|Countries"};
        // The state is switched directly, without a real synchronisation. The tabs belong to the
        // hidden patterns here, as they must not be offered while loading.
        QTest::newRow("About, loading")
            << QStringList{"state:AboutData"} << 0 << "About" << 1
            << QStringList{"Indicator|Loading", "StaticText|Fetching the latest birding news*"}
            << QStringList{"PageTab|Countries", "StaticText|Version: *"};
        QTest::newRow("About, offline")
            << QStringList{"state:NoData"} << 0 << "About" << 1
            << QStringList{"StaticText|You are currently offline. The first time you use this app*"}
            << QStringList{"PageTab|Countries", "Indicator|Loading", "StaticText|Version: *"};
        // The hidden pattern "PageTab|About|selected" does not forbid the tab, which is still
        // showing. It forbids that the tab is still marked as selected after another one was
        // pressed.
        QTest::newRow("Countries tab")
            << QStringList{"Countries"} << 1 << "Countries" << 1
            << tabs + QStringList{"PageTab|Countries|press,selected", "StaticText|Countries", "List|Countries",
                                  "ListItem|Spain|press", "ListItem|Kenya|press", "Indicator|Scroll position",
                                  "Button|Sites near me|press"}
            << QStringList{"PageTab|About|selected", "StaticText|Version: *"};
        // The Countries screen still lies below this one on the stack. Its list and the Kenya row
        // are named as hidden to show that a covered screen is not read out.
        QTest::newRow("Sites")
            << sitesPath << 1 << "Sites" << 2
            << tabs + QStringList{"Button|Back|press", "Button|Map|press", "StaticText|Spain", "List|Sites in Spain",
                                  "ListItem|Do\u00f1ana|press", "ListItem|Monfrag\u00fce|press",
                                  "Button|Add New Site|press"}
            << QStringList{"ListItem|Kenya", "List|Countries"};
        QTest::newRow("Sites, Back")
            << sitesPath + QStringList{"Back"} << 1 << "Countries" << 1 << QStringList{"ListItem|Kenya|press"}
            << QStringList{"Button|Back", "List|Sites in Spain"};
        QTest::newRow("Sites of another country")
            << QStringList{"Countries", "Kenya"} << 1 << "Sites" << 2
            << QStringList{"List|Sites in Kenya", "ListItem|Lake Nakuru|press"} << QStringList{"ListItem|Spain"};
        // A row's name joins author, date and text and leaves out what is absent. The first
        // comment gives "Ana, 1 May, Spoonbills at the lagoon", while the second has a date alone
        // and gives "2 May". Both are counted in "2 recent sightings".
        QTest::newRow("Latest information")
            << latestPath << 1 << "LatestInfo" << 3
            << QStringList{"Button|Back|press", "Button|Add info|press", "Button|Site details|press",
                           "StaticText|Do\u00f1ana", "StaticText|Spain", "StaticText|2 recent sightings",
                           "StaticText|Seen something here? Tap Add info.", "List|Sightings",
                           "ListItem|Ana, 1 May, Spoonbills at the lagoon", "ListItem|2 May"}
            << QStringList{"ListItem|Monfrag\u00fce", "Button|Map", "Button|Add New Site"};
        // In the sample this site has an absent location and no comments, so the details button is
        // missing and the text says that there are no sightings, although the site does have a
        // description.
        QTest::newRow("Latest information, site without location")
            << sitesPath + QStringList{"Monfrag\u00fce"} << 1 << "LatestInfo" << 3
            << QStringList{"StaticText|Monfrag\u00fce", "StaticText|No sightings reported yet"}
            << QStringList{"Button|Site details", "ListItem|Do\u00f1ana"};
        QTest::newRow("Latest information, Back")
            << latestPath + QStringList{"Back"} << 1 << "Sites" << 2 << QStringList{"ListItem|Do\u00f1ana|press"}
            << QStringList{"List|Sightings"};
        QTest::newRow("Site details")
            << latestPath + QStringList{"Site details"} << 1 << "ExtraInfo" << 4
            << QStringList{"Button|Back|press", "StaticText|Do\u00f1ana", "StaticText|Location", "StaticText|Huelva",
                           "StaticText|Description", "StaticText|Marshes of the Guadalquivir"}
            << QStringList{"List|Sightings", "Button|Add info", "Button|Site details"};
        QTest::newRow("Site details, Back")
            << latestPath + QStringList{"Site details", "Back"} << 1 << "LatestInfo" << 3
            << QStringList{"Button|Site details|press"} << QStringList{"StaticText|Marshes of the Guadalquivir"};
        // The map area must offer the six actions at once, since without gestures they are the way
        // to zoom and move the picture. The loading indicator must be gone, which holds because
        // settle() waits for the picture.
        QTest::newRow("Map")
            << sitesPath + QStringList{"Map"} << 1 << "Maps" << 3
            << QStringList{"Button|Back|press", "Graphic|Map of Spain",
                           "Pane|Map area|increase,decrease,scrollLeft,scrollRight,scrollUp,scrollDown"}
            << QStringList{"List|Sites in Spain", "Indicator|Loading", "Button|Map"};
        QTest::newRow("Map, Back")
            << sitesPath + QStringList{"Map", "Back"} << 1 << "Sites" << 2 << QStringList{"Button|Map|press"}
            << QStringList{"Graphic|Map of Spain"};
        // The kinds depend on the item's fields: "true" offers a DVD or a book, "false" does not,
        // and an address in the pack field offers a pack. The hidden patterns name the
        // combinations that the two items do not have.
        QTest::newRow("Store tab")
            << QStringList{"Store"} << 2 << "Store" << 1 << QStringList{"PageTab|Store|press,selected", "StaticText|Store", "List|Store items",
                          "StaticText|Our shelves hold what we would want*", "Indicator|Scroll position",
                          "ListItem|Wings over the marismas", "Button|DVD: Wings over the marismas|press",
                          "Button|Pack: Wings over the marismas|press", "ListItem|Seabird cliffs",
                          "Button|Book: Seabird cliffs|press"}
            << QStringList{"List|Countries", "StaticText|Version: *", "Button|Book: Wings over the marismas",
                           "Button|DVD: Seabird cliffs", "StaticText|The shelves stay empty*"};
        QTest::newRow("Settings tab")
            << QStringList{"Settings"} << 3 << "Settings" << 1 << QStringList{"PageTab|Settings|press,selected", "StaticText|Settings", "StaticText|Sharing on Facebook",
                          "CheckBox|Keep my Facebook information while the app runs|press",
                          "CheckBox|Post the sites and sightings I add on my own Facebook feed|press",
                          "CheckBox|Post the sites and sightings I add on the Tarvelo Facebook page|press",
                          "StaticText|Version: *"}
            << QStringList{"PageTab|Store|selected"};
        QTest::newRow("Add site")
            << sitesPath + QStringList{"Add New Site"} << 1 << "AddSite" << 3
            << QStringList{"Button|Back|press", "Button|Add site|press", "Heading|New site in Spain",
                           "StaticText|Position", "Button|Use my position|press", "StaticText|Site name",
                           "EditableText|Site name", "EditableText|Date", "EditableText|What you saw",
                           "EditableText|Description", "EditableText|Location", "EditableText|Your name",
                           "Button|Discard|press"}
            << QStringList{"List|Sites in Spain"};
        QTest::newRow("Add information")
            << latestPath + QStringList{"Add info"} << 1 << "AddInfo" << 4
            << QStringList{"Button|Back|press", "Heading|New sighting at Do\u00f1ana", "EditableText|Date",
                           "EditableText|What you saw", "EditableText|Your name", "Button|Add sighting|press",
                           "Button|Discard|press"}
            << QStringList{"List|Sightings"};
        // The login is pushed directly, as no control on the path opens it here. The tabs are
        // hidden as well, so the screen has to offer its own way out through Cancel.
        QTest::newRow("Facebook login")
            << latestPath + QStringList{"push:views/FBLogin.qml"} << 1 << "FBLogin" << 4
            << QStringList{"StaticText|Facebook's login cannot be shown on this device.", "Button|Try again|press",
                           "Button|Cancel|press"}
            << QStringList{"List|Sightings", "PageTab|About"};
        // No gateway is configured: the call fails at once and the form shows its error.
        QTest::newRow("Add site, the call failed")
            << sitesPath + QStringList{"Add New Site", "Add site"} << 1 << "AddSite" << 3
            << QStringList{"AlertMessage|*"} << QStringList{"Indicator|Loading"};
        // The wording of the error is left open by the star. What matters is that an alert is
        // showing, that the loading indicator has gone and that the form is still on top at depth
        // 4.
        QTest::newRow("Add information, the call failed")
            << latestPath + QStringList{"Add info", "Add sighting"} << 1 << "AddInfo" << 4
            << QStringList{"AlertMessage|*"} << QStringList{"Indicator|Loading"};
        QTest::newRow("Add site, Back") << sitesPath + QStringList{"Add New Site", "Back"} << 1 << "Sites" << 2
                                        << QStringList{"Button|Add New Site|press"} << QStringList{"Heading|New site in Spain"};
        QTest::newRow("Facebook login, Cancel")
            << latestPath + QStringList{"push:views/FBLogin.qml", "Cancel"} << 1 << "LatestInfo" << 3
            << QStringList{"List|Sightings"} << QStringList{"Button|Try again"};
        // Only the selected tab is offered. The stack of the Countries tab keeps the Sites screen,
        // yet neither its list nor its back button may be found from the About tab.
        QTest::newRow("back to the About tab, the Countries tab keeps its screen")
            << sitesPath + QStringList{"About"} << 0 << "About" << 1 << QStringList{"StaticText|Version: *"}
            << QStringList{"List|Sites in Spain", "Button|Back"};
    }
    void screens()
    {
        QFETCH(QStringList, path);
        QFETCH(int, tab);
        QFETCH(QString, top);
        QFETCH(int, depth);
        QFETCH(QStringList, exposed);
        QFETCH(QStringList, hidden);

        QVERIFY(follow(path));
        // The place is settled before the contents are looked at, so a wrong screen is reported as
        // such and not as a long list of missing elements.
        checkOutcome(tab, top, depth, {});
        // Pictures and list fills may still be on their way.
        QTRY_VERIFY2(missing(showing(m_main->window()), exposed).isEmpty(),
                     qPrintable(QStringLiteral("missing %1 among\n%2")
                                    .arg(missing(showing(m_main->window()), exposed).join(", "),
                                         describe(showing(m_main->window())))));
        // Read once, and only after the expected elements were found. Checked earlier, it could
        // pass simply because the new screen had not been filled yet.
        const QStringList shown = present(showing(m_main->window()), hidden);
        QVERIFY2(shown.isEmpty(), qPrintable(QStringLiteral("should not be showing: %1").arg(shown.join(", "))));
        // Applies to everything showing, also to elements that no pattern of the row mentions, so
        // a new control without a name makes the rows that reach its screen fail.
        const QList<Node> unnamed = withoutName(showing(m_main->window()));
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("showing without a name:\n%1").arg(describe(unnamed))));
    }

    // Presses through the accessibility action end where a tap ends: the remembered position,
    // the record the next screen shows.
    void pressActions_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("check");
        QTest::newRow("a country row remembers its position") << QStringList{"Countries", "Kenya"}
                                                              << "controller.countryName=Kenya";
        QTest::newRow("a site row opens its site") << QStringList{"Countries", "Spain", "Monfrag\u00fce"}
                                                   << "controller.siteName=Monfrag\u00fce";
        QTest::newRow("Map opens the country's map") << QStringList{"Countries", "Kenya", "Map"}
                                                     << "controller.countryName=Kenya";
        const QStringList map{"Countries", "Spain", "Map"};
        // One increase gives 1.25 and one decrease gives 0.8, which is 1 / 1.25. Each row opens a
        // new map, so these are the results of a single action.
        QTest::newRow("the map area's increase zooms in") << map + QStringList{"increase:Map area"}
                                                          << "controller.imageScaleX=1.25";
        QTest::newRow("the map area's decrease zooms out") << map + QStringList{"decrease:Map area"}
                                                           << "controller.imageScaleY=0.8";
        // Scrolling left shows what lies to the left: the picture moves right, by the arrow
        // keys' step.
        QTest::newRow("the map area's scroll left") << map + QStringList{"scrollLeft:Map area"} << "controller.imageX=20";
        QTest::newRow("the map area's scroll right") << map + QStringList{"scrollRight:Map area"} << "controller.imageX=-20";
        QTest::newRow("the map area's scroll up") << map + QStringList{"scrollUp:Map area"} << "controller.imageY=20";
        QTest::newRow("the map area's scroll down") << map + QStringList{"scrollDown:Map area"} << "controller.imageY=-20";
        // The colon belongs to the button's name here, and step() presses it as a whole. The pack
        // has an address of its own, so opening the item's general page instead would be noticed.
        QTest::newRow("a Store kind opens its own page") << QStringList{"Store", "Pack: Wings over the marismas"}
                                                          << QStringLiteral("opened=%1").arg(PackLink);
    }
    void pressActions()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, check);
        QVERIFY(follow(path));
        QTRY_COMPARE(checked(m_main->currentTab(), check.section('=', 0, 0)), check.section('=', 1));
        // contains() on a list compares whole steps, so this is true only if the row "Kenya" was
        // pressed. The other paths leave 0, either by pressing Spain or by not touching the
        // countries at all.
        QCOMPARE(model::proxy::CurrentProxy::CountryIndex(), path.contains("Kenya") ? 1 : 0);
        if (path.contains(QStringLiteral("Monfrag\u00fce")))
            QCOMPARE(model::proxy::CurrentProxy::SiteIndex(), 1);
    }

    // Key sequences from a screen reached by presses, and where they end.
    void keys_data()
    {
        // The path is walked by presses first, then the words in keys are typed one after the
        // other. An empty check compares nothing beyond tab, top screen and depth.
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("top");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("check");

        const QStringList countries{"Countries"};
        const QStringList sites{"Countries", "Spain"};
        const QStringList latest{"Countries", "Spain", "Do\u00f1ana"};
        const QStringList map{"Countries", "Spain", "Map"};
        // The first Tab lands on the About tab, Right goes on to Countries and Return presses it,
        // which gives index 1. In the next row Left goes from index 0 round to 3, and Space does
        // the same as Return.
        QTest::newRow("tab bar: Right and Return select the next tab") << QStringList() << "Tab Right Return" << 1 << "Countries" << 1 << "";
        QTest::newRow("tab bar: Left from the first tab goes round to the last") << QStringList() << "Tab Left Space" << 3 << "Settings" << 1 << "";
        QTest::newRow("About: Escape on a root screen does nothing") << QStringList() << "Escape Backspace" << 0 << "About" << 1 << "";
        QTest::newRow("Countries: Return opens the first row") << countries << "Tab Return" << 1 << "Sites" << 2 << "controller.countryName=Spain";
        QTest::newRow("Countries: Down moves to the next row") << countries << "Tab Down Return" << 1 << "Sites" << 2 << "controller.countryName=Kenya";
        // Down goes to Kenya, the first Up back to Spain, and the second has nowhere to go. If the
        // list went round, Enter would open Kenya.
        QTest::newRow("Countries: Up stops at the first row") << countries << "Tab Down Up Up Enter" << 1 << "Sites" << 2 << "controller.countryName=Spain";
        QTest::newRow("Countries: Escape on the root stays") << countries << "Escape" << 1 << "Countries" << 1 << "";
        // Near me is a mode of the Countries screen and not a screen on the stack, so the depth is
        // 1 before and after. The check on list.visible tells whether Escape really left the mode.
        QTest::newRow("Countries: Escape in Near me goes back to the countries")
            << countries + QStringList{"Sites near me"} << "Escape" << 1 << "Countries" << 1 << "list.visible=true";
        QTest::newRow("Sites: Escape goes back") << sites << "Escape" << 1 << "Countries" << 1 << "";
        QTest::newRow("Sites: Backspace goes back") << sites << "Backspace" << 1 << "Countries" << 1 << "";
        QTest::newRow("Sites: Return on the back button") << sites << "Tab Return" << 1 << "Countries" << 1 << "";
        QTest::newRow("Sites: Space on the back button") << sites << "Tab Space" << 1 << "Countries" << 1 << "";
        QTest::newRow("Sites: Return on Map") << sites << "Tab Tab Return" << 1 << "Maps" << 3 << "controller.countryName=Spain";
        // The stops are Back, Map and then the list, which takes one stop for all its rows. The
        // third Tab is on the first site, and Down leads to the second.
        QTest::newRow("Sites: Return on the second site") << sites << "Tab Tab Tab Down Return" << 1 << "LatestInfo" << 3 << "controller.siteName=Monfrag\u00fce";
        QTest::newRow("Sites: Backtab from the tab bar to Add New Site, then back") << sites << "Backtab Escape" << 1 << "Countries" << 1 << "";
        QTest::newRow("Latest information: Return on Site details") << latest << "Tab Tab Tab Return" << 1 << "ExtraInfo" << 4 << "controller.siteName=Do\u00f1ana";
        // The fourth stop is the list of sightings. Its rows can be read with the arrows but have
        // no press action, so Return must leave the depth at 3.
        QTest::newRow("Latest information: arrows in the comments open nothing") << latest << "Tab Tab Tab Tab Down Return" << 1 << "LatestInfo" << 3 << "";
        QTest::newRow("Latest information: Escape goes back") << latest << "Escape" << 1 << "Sites" << 2 << "";
        QTest::newRow("Site details: Backspace goes back") << latest + QStringList{"Site details"} << "Backspace" << 1 << "LatestInfo" << 3 << "";
        QTest::newRow("Map: plus zooms in") << map << "Tab Tab Plus" << 1 << "Maps" << 3 << "controller.imageScaleX=1.25";
        QTest::newRow("Map: minus zooms out") << map << "Tab Tab Minus" << 1 << "Maps" << 3 << "controller.imageScaleX=0.8";
        QTest::newRow("Map: Left moves the picture right") << map << "Tab Tab Left" << 1 << "Maps" << 3 << "controller.imageX=20";
        // The moves add up: the first press brings the picture to -20 and the second to -40.
        QTest::newRow("Map: Right moves the picture left") << map << "Tab Tab Right Right" << 1 << "Maps" << 3 << "controller.imageX=-40";
        QTest::newRow("Map: Up moves the picture down") << map << "Tab Tab Up" << 1 << "Maps" << 3 << "controller.imageY=20";
        QTest::newRow("Map: Down moves the picture up") << map << "Tab Tab Down" << 1 << "Maps" << 3 << "controller.imageY=-20";
        QTest::newRow("Map: Escape goes back") << map << "Tab Tab Escape" << 1 << "Sites" << 2 << "";
        // The first Escape goes from depth 3 to 2 and the second to 1. This works because keys()
        // waits after each key, so the second one reaches the screen that has come back.
        QTest::newRow("two screens back by keys") << latest << "Escape Escape" << 1 << "Countries" << 1 << "";
        const QStringList store{"Store"};
        QTest::newRow("Store: Return on the first kind opens the item's page") << store << "Tab Return" << 2 << "Store" << 1
                                                                               << QStringLiteral("opened=%1").arg(WingsLink);
        // The three stops are the first item's DVD, its pack and the second item's book, so Space
        // opens CliffsLink. Within an item one moves by Tab as well.
        QTest::newRow("Store: Tab goes on to the next item's kinds") << store << "Tab Tab Tab Space" << 2 << "Store" << 1
                                                                     << QStringLiteral("opened=%1").arg(CliffsLink);
        QTest::newRow("Store: Escape on the root opens nothing") << store << "Tab Escape Backspace" << 2 << "Store" << 1
                                                                 << "opened=";
        const QStringList addSite = sites + QStringList{"Add New Site"};
        const QStringList addInfo = latest + QStringList{"Add info"};
        QTest::newRow("Add site: Escape goes back") << addSite << "Escape" << 1 << "Sites" << 2 << "";
        // The fourth stop is the first field, past Back, Add site and Use my position.
        QTest::newRow("Add site: Return in the fields moves on and sends nothing")
            << addSite << "Tab Tab Tab Tab Return Return Return Return Return Return" << 1 << "AddSite" << 3 << "controller.busy=false";
        // On other screens Backspace leaves the screen. In a text field it belongs to the editing,
        // so the form has to stay open with what was typed.
        QTest::newRow("Add site: Backspace in a field stays on the form") << addSite << "Tab Tab Tab Tab Backspace" << 1 << "AddSite" << 3 << "";
        // The second stop is the Add site button. With no gateway configured the call fails at
        // once, so errorShown proves that something was sent, in contrast to the row with Return
        // in the fields.
        QTest::newRow("Add site: Return on Add site sends") << addSite << "Tab Tab Return" << 1 << "AddSite" << 3 << "controller.errorShown=true";
        QTest::newRow("Add information: Escape goes back") << addInfo << "Escape" << 1 << "LatestInfo" << 3 << "";
        QTest::newRow("Add information: Return in the last line field sends nothing")
            << addInfo << "Tab Tab Return" << 1 << "AddInfo" << 4 << "controller.busy=false";
        const QStringList login = latest + QStringList{"push:views/FBLogin.qml"};
        // Unlike the other pushed screens this one does not leave on Escape, so the depth stays at
        // 4.
        QTest::newRow("Facebook login: no back button, Escape stays") << login << "Escape" << 1 << "FBLogin" << 4 << "";
        // Try again has the focus when the message shows.
        QTest::newRow("Facebook login: Return on Cancel leaves") << login << "Tab Return" << 1 << "LatestInfo" << 3 << "";
    }
    void keys()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, keys);
        QFETCH(int, tab);
        QFETCH(QString, top);
        QFETCH(int, depth);
        QFETCH(QString, check);

        QVERIFY(follow(path));
        // The map area takes part in the tests only once its controller has attached the gestures,
        // which can be later than the end of settle(). The map paths all run in the Countries tab,
        // hence index 1.
        if (path.contains(QStringLiteral("Map")))
            QTRY_VERIFY(valueAt(m_main->top(1), QStringLiteral("controller.gesturesAttached")).toBool());
        for (const QString &name : keys.split(' ', Qt::SkipEmptyParts)) {
            QVERIFY2(keyNames().contains(name), qPrintable(name));
            const Qt::Key key = keyNames().value(name);
            // A keyboard sends Backtab as Shift and Tab together, so the modifier is sent with it.
            // The other keys come without one.
            QTest::keyClick(m_main->window(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            // A key may open or close a screen. Without waiting here, the next key could reach the
            // old screen or be lost during the transition.
            QVERIFY(settle());
        }
        checkOutcome(tab, top, depth, check);
    }

    // Tab walks every control of a screen in order, each showing the focus ring, and comes
    // round again.
    void tabOrder_data()
    {
        // The stops are accessible names in the order in which Tab reaches them, starting from the
        // focus the screen has after the path. The tabs come last on each screen that shows them.
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QStringList>("stops");
        const QStringList tabs{"About", "Countries", "Store", "Settings"};
        QTest::newRow("About") << QStringList() << tabs;
        // The list of countries is a single stop, named after its current row. Kenya is therefore
        // not in the row, as it is reached with the arrow keys.
        QTest::newRow("Countries") << QStringList{"Countries"} << QStringList{"Spain", "Search sites", "Sites near me"} + tabs;
        QTest::newRow("Sites") << QStringList{"Countries", "Spain"}
                               << QStringList{"Back", "Map", "Do\u00f1ana", "Add New Site"} + tabs;
        QTest::newRow("Latest information")
            << QStringList{"Countries", "Spain", "Do\u00f1ana"}
            << QStringList{"Back", "Add info", "Site details", "Ana, 1 May, Spoonbills at the lagoon"} + tabs;
        // An empty list is no stop.
        QTest::newRow("Latest information without details or comments")
            << QStringList{"Countries", "Spain", "Monfrag\u00fce"} << QStringList{"Back", "Add info"} + tabs;
        QTest::newRow("Site details") << QStringList{"Countries", "Spain", "Do\u00f1ana", "Site details"}
                                      << QStringList{"Back"} + tabs;
        QTest::newRow("Map") << QStringList{"Countries", "Spain", "Map"} << QStringList{"Back", "Map area"} + tabs;
        QTest::newRow("Store") << QStringList{"Store"}
                               << QStringList{"DVD: Wings over the marismas", "Pack: Wings over the marismas",
                                              "Book: Seabird cliffs"} + tabs;
        QTest::newRow("Settings") << QStringList{"Settings"}
                                  << QStringList{"Keep my Facebook information while the app runs",
                                                 "Post the sites and sightings I add on my own Facebook feed",
                                                 "Post the sites and sightings I add on the Tarvelo Facebook page"} + tabs;
        QTest::newRow("Add site") << QStringList{"Countries", "Spain", "Add New Site"}
                                  << QStringList{"Back", "Add site", "Use my position", "Site name", "Date", "What you saw",
                                                 "Description", "Location", "Your name"} + tabs;
        QTest::newRow("Add information") << QStringList{"Countries", "Spain", "Do\u00f1ana", "Add info"}
                                         << QStringList{"Back", "Date", "What you saw", "Your name", "Add sighting"} + tabs;
        // The tab bar is hidden here, so just two stops are left. Cancel comes first because Try
        // again already has the focus when the walk begins.
        QTest::newRow("Facebook login") << QStringList{"Countries", "Spain", "Do\u00f1ana", "push:views/FBLogin.qml"}
                                        << QStringList{"Cancel", "Try again"};
    }
    void tabOrder()
    {
        QFETCH(QStringList, path);
        QFETCH(QStringList, stops);
        QVERIFY(follow(path));
        if (path.contains(QStringLiteral("Map")))
            QTRY_VERIFY(valueAt(m_main->top(1), QStringLiteral("controller.gesturesAttached")).toBool());

        QStringList seen;
        // One press more than there are stops, to see the focus come round. The four tabs of the
        // About screen need five presses, and the fifth must be on About again.
        for (int i = 0; i < stops.size() + 1; ++i) {
            QTest::keyClick(m_main->window(), Qt::Key_Tab);
            // In a list the focus sits on its current row.
            QQuickItem *focused = m_main->window()->activeFocusItem();
            // A Tab that leaves the focus nowhere ends the test here, before the item is used.
            QVERIFY(focused);
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(focused);
            const QString name = iface ? iface->text(QAccessible::Name) : QString();
            // An item without an interface adds an empty name, so it shows up as a difference in
            // the comparison below with its place in the order.
            seen << name;
            // A text input shows its focus with its cursor and its own highlighted frame.
            const bool textInput = iface && iface->role() == QAccessible::EditableText;
            QVERIFY2(textInput || showsFocusRing(focused), qPrintable(name + " shows no focus ring"));
        }
        // The expected list is the stops followed by the first of them once more. Comparing whole
        // lists also catches a control that is skipped, reached twice or out of order.
        QCOMPARE(seen, stops + stops.mid(0, 1));
    }

    // The press action of a button acts once, as one tap does.
    void pressActsOnce()
    {
        // The path ends four screens deep, so a Back that acted twice would still have screens to
        // remove and would show as a wrong depth.
        QVERIFY(follow({"Countries", "Spain", "Do\u00f1ana", "Site details"}));
        QCOMPARE(m_main->depth(1), 4);
        QVERIFY(step(QStringLiteral("Back")));
        // One press must take away one screen, from 4 to 3. step() has waited for the stack to
        // rest, so a second pop from the same press would be visible here as 2.
        QCOMPARE(m_main->depth(1), 3);
        QVERIFY(step(QStringLiteral("Back")));
        QCOMPARE(m_main->depth(1), 2);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc file is included at the end, after
// the class, since the generated code needs the full definition.
TARVELO_UI_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
