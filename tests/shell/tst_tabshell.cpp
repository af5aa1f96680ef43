// The shared back button and the tab changes on real StackViews and action bars, offscreen.
#include "shell/UiTestEnvironment.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// The scene the tests drive. The shell asks for root screens and pops by signal, and the harness
// carries them out on real StackViews. StackView.Immediate skips the transitions, which is why a
// test can compare right after a call. Stack 0 alone starts with a root; the others get theirs
// when the shell asks for it. The shared button is held by a property and has no visual parent at
// first, so a null parentItem means that it is shown nowhere.
const char *Harness = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarvelo

Item {
    id: root
    width: 320; height: 480
    property alias shell: shell
    readonly property var stacks: [s0, s1, s2, s3]
    property Item backButton: BackButton { objectName: "shared"; onClicked: shell.backButton_clickHandler() }
    property var log: []

    TabShell {
        id: shell
        stacks: root.stacks
        backButton: root.backButton
        onRootScreenRequested: (tab) => root.stacks[tab].push(plain, {name: "root" + tab}, StackView.Immediate)
        onPopRequested: (tab) => root.stacks[tab].pop(StackView.Immediate)
    }

    component Screen: Item {
        property string name
        property Item navigationContent: null
        function screenActivated() { root.log.push(name + ":on") }
        function screenDeactivated() { root.log.push(name + ":off") }
        StackView.onActivated: screenActivated()
        StackView.onDeactivated: screenDeactivated()
        NavigationSlot { objectName: "slot"; content: parent.navigationContent }
    }
    Component { id: plain; Screen {} }
    Component { id: ownBack; Screen { navigationContent: Row { BackButton { objectName: "own" } } } }
    Component { id: oneControl; Screen { navigationContent: Button { text: "Edit" } } }

    function push(tab, kind, name) {
        const c = kind === "own" ? ownBack : (kind === "control" ? oneControl : plain)
        return stacks[tab].push(c, {name: name}, StackView.Immediate)
    }
    function pop(tab) { return stacks[tab].pop(StackView.Immediate) }

    StackLayout {
        anchors.fill: parent
        currentIndex: shell.currentIndex
        StackView { id: s0 }
        StackView { id: s1 }
        StackView { id: s2 }
        StackView { id: s3 }
    }
    Component.onCompleted: s0.push(plain, {name: "root0"}, StackView.Immediate)
}
)";

} // namespace

// init() builds a fresh scene for each test and each data row, and the test then calls the shell's
// initialize with a version string before it pushes or selects anything. Results are read back
// through properties: navigationContent tells what a screen was given, the shared button's
// parentItem tells where it really sits, and the log tells which screens were activated or
// deactivated, in order.
class TestTabShell : public QObject
{
    Q_OBJECT

public:
    explicit TestTabShell(UiTestEnvironment &) {}

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Owned here: a visual parent does not own its child items, so cleanup() has to delete the
    // root itself.
    QQuickItem *m_root = nullptr;

    QObject *shell() const { return m_root->property("shell").value<QObject *>(); }
    QQuickItem *shared() const { return m_root->property("backButton").value<QQuickItem *>(); }
    // Goes through the harness's QML function, whose untyped parameters and result are QVariant in
    // the meta-object system, hence the wrapping of each argument. A kind other than "own" or
    // "control" gives a plain screen. The item returned belongs to the stack, which may destroy it
    // on pop.
    QQuickItem *push(int tab, const char *kind, const char *name)
    {
        QVariant v;
        QMetaObject::invokeMethod(m_root, "push", Q_RETURN_ARG(QVariant, v), Q_ARG(QVariant, tab),
                                  Q_ARG(QVariant, QString::fromLatin1(kind)), Q_ARG(QVariant, QString::fromLatin1(name)));
        return v.value<QQuickItem *>();
    }
    void pop(int tab)
    {
        QVariant v;
        QMetaObject::invokeMethod(m_root, "pop", Q_RETURN_ARG(QVariant, v), Q_ARG(QVariant, tab));
    }
    void select(int tab) { QMetaObject::invokeMethod(shell(), "selectTab", Q_ARG(int, tab)); }
    int depth(int tab) const
    {
        // tab must be 0 to 3: beyond that value() gives an empty variant, and the pointer taken
        // from it is null.
        return m_root->property("stacks").toList().value(tab).value<QObject *>()->property("depth").toInt();
    }
    QQuickItem *top(int tab) const
    {
        return m_root->property("stacks").toList().value(tab).value<QObject *>()->property("currentItem").value<QQuickItem *>();
    }
    static QQuickItem *nav(QQuickItem *screen) { return screen->property("navigationContent").value<QQuickItem *>(); }
    // Whether the shared button is drawn inside this screen's action bar.
    bool showsShared(QQuickItem *screen) const
    {
        // Climbs the visual parents to the top, so the depth of nesting between screen and button
        // does not matter. A button without a parent gives false at once.
        for (QQuickItem *p = shared()->parentItem(); p; p = p->parentItem())
            if (p == screen)
                return true;
        return false;
    }
    QStringList log() const { return m_root->property("log").toStringList(); }

private slots:
    void init()
    {
        m_engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(m_engine.get());
        component.setData(Harness, QUrl(QStringLiteral("qrc:/test/Harness.qml")));
        // A mistake in the QML text or a failed import stops the test here with the engine's own
        // message, instead of as a null root further down.
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        m_window = std::make_unique<QQuickWindow>();
        m_root = qobject_cast<QQuickItem *>(component.create());
        QVERIFY(m_root);
        m_root->setParentItem(m_window->contentItem());
        m_window->resize(320, 480);
        m_window->show();
    }
    void cleanup()
    {
        // The items go first, while the window they sit in and the engine behind their bindings
        // still exist. After a failed init() the root is null and the delete does nothing.
        delete m_root;
        m_root = nullptr;
        m_window.reset();
        m_engine.reset();
    }

    void pushAndPop_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("managed");
        QTest::newRow("desktop") << "LNX 12" << true;
        // Holds AND, but not at the start, so a shell that searched the whole string for it would
        // fail this row.
        QTest::newRow("AND elsewhere than at the start") << "IOS AND" << true;
        QTest::newRow("Android") << "AND 11,1" << false;
    }
    void pushAndPop()
    {
        QFETCH(QString, version);
        QFETCH(bool, managed);
        QMetaObject::invokeMethod(shell(), "initialize", Q_ARG(QString, version));
        QCOMPARE(shell()->property("managesBackButton").toBool(), managed);
        QQuickItem *root = top(0);
        QQuickItem *pushed = push(0, "plain", "sites");
        QCOMPARE(nav(pushed) == shared(), managed);
        QCOMPARE(showsShared(pushed), managed);
        QCOMPARE(nav(root), nullptr);
        // The stack may destroy the popped screen at once or a little later. The QPointer turns
        // null in the first case; in the second the screen must already have let go of the button.
        QPointer<QQuickItem> gone = pushed;
        pop(0);
        if (gone)
            QCOMPARE(nav(gone), nullptr);
        QCOMPARE(shared()->parentItem(), nullptr);
        QCOMPARE(nav(root), nullptr); // a root alone gets no button
    }

    void ownNavigationIsKept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("own back button in a row") << "own";
        QTest::newRow("one other control") << "control";
    }
    void ownNavigationIsKept()
    {
        QFETCH(QString, kind);
        QMetaObject::invokeMethod(shell(), "initialize", Q_ARG(QString, QStringLiteral("LNX")));
        // The temporary from toLatin1() lives until the end of this statement, long enough for
        // push() to copy the text into a QString.
        QQuickItem *pushed = push(0, kind.toLatin1().constData(), "x");
        QQuickItem *own = nav(pushed);
        QVERIFY(own);
        QVERIFY(own != shared());
        QCOMPARE(shared()->parentItem(), nullptr);
        // Covering and uncovering the screen makes the shell look at it a second time, when it
        // could wrongly swap the screen's own content for the shared button.
        push(0, "plain", "y");
        pop(0);
        QCOMPARE(nav(pushed), own); // uncovered, still its own
    }

    void uncoveredScreenGetsTheButtonBack()
    {
        QMetaObject::invokeMethod(shell(), "initialize", Q_ARG(QString, QStringLiteral("LNX")));
        QQuickItem *second = push(0, "plain", "second");
        QQuickItem *third = push(0, "plain", "third");
        // There is one button for all screens, so the third screen gets it only if the second
        // gives it up.
        QCOMPARE(nav(second), nullptr);
        QCOMPARE(nav(third), shared());
        QVERIFY(showsShared(third));
        pop(0);
        QCOMPARE(nav(second), shared());
        QVERIFY(showsShared(second));
    }

    void tabChanges()
    {
        QMetaObject::invokeMethod(shell(), "initialize", Q_ARG(QString, QStringLiteral("LNX")));
        QQuickItem *root0 = top(0);
        // Leaving a tab that holds one screen changes nothing on it.
        select(1);
        QCOMPARE(depth(1), 1); // its root is made on first selection
        QCOMPARE(nav(root0), nullptr);
        // Tab 1 is now two deep, its root and this screen, so there is something to go back to and
        // the button appears.
        QQuickItem *pushed = push(1, "plain", "sites");
        QCOMPARE(nav(pushed), shared());
        // Leaving a deep tab takes the button off its top screen ...
        select(2);
        QCOMPARE(nav(pushed), nullptr);
        QCOMPARE(shared()->parentItem(), nullptr);
        // ... and coming back gives it again.
        select(1);
        QCOMPARE(nav(pushed), shared());
        QVERIFY(showsShared(pushed));
        // The same tab again is no change.
        select(1);
        QCOMPARE(nav(pushed), shared());
    }

    void clickPopsTheSelectedTab()
    {
        QMetaObject::invokeMethod(shell(), "initialize", Q_ARG(QString, QStringLiteral("LNX")));
        select(1);
        push(1, "plain", "a");
        push(1, "plain", "b");
        // The root made by the selection, then a and b.
        QCOMPARE(depth(1), 3);
        // Invoking the signal emits it, so the harness's onClicked runs as for a real click. Depth
        // goes from 3 to 2 and a, now on top, takes over the button; the second click leaves the
        // root alone, and the button ends without a parent.
        QMetaObject::invokeMethod(shared(), "clicked");
        QCOMPARE(depth(1), 2);
        QCOMPARE(depth(0), 1);
        QCOMPARE(nav(top(1)), shared());
        QMetaObject::invokeMethod(shared(), "clicked");
        QCOMPARE(depth(1), 1);
        QCOMPARE(shared()->parentItem(), nullptr);
    }

    void tabChangesActivateAndDeactivate()
    {
        QMetaObject::invokeMethod(shell(), "initialize", Q_ARG(QString, QStringLiteral("AND 11")));
        // Drops what the first root logged while the scene was built, so that the comparison sees
        // the tab change alone.
        m_root->setProperty("log", QStringList());
        select(1);
        // Nothing is pushed or popped on stack 0 here, so root0:off has to come from the tab
        // change itself. root1 is pushed by this same selection and must still be activated just
        // once.
        QCOMPARE(log(), (QStringList{"root0:off", "root1:on"}));
        m_root->setProperty("log", QStringList());
        select(0);
        QCOMPARE(log(), (QStringList{"root1:off", "root0:on"}));
    }
};

TARVELO_UI_TEST_MAIN(TestTabShell)
#include "tst_tabshell.moc"
