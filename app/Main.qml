// Main: the application object. Four tabs, each a StackView of screens (About, Countries,
// Store, Settings), the shared back button, the splash picture and the start-up
// synchronisation.
//
// How a screen fits in (every screen's root item):
// - `import Tarvelo` gives the module's types and the singletons `App` (display profile:
//   curDensity, appDPI, curScaleFactor, densityDependentDir, device, layoutSet(playbookIsTablet),
//   inputMode) and `Style` (families myriadPro / lottaScript, myriadProStyle10/12, colours).
// - A screen is pushed on its own tab's StackView with its record:
//   `StackView.view.push(Qt.resolvedUrl("Sites.qml"), {record: r})` (or a Component).
// - `property Item navigationContent`: the navigation area of the screen's action bar. null
//   (unset), a container item whose children are its controls (none = empty), or one control.
//   The shell's back-button manager reads and sets it: a pushed screen whose area is unset or
//   empty gets the shared back button (navigationContent becomes that button itself) and loses
//   it again when it is covered or popped. A screen that brings its own back button keeps it.
//   Show it with `NavigationSlot { content: screen.navigationContent }` on the screen's title
//   board (the slot places the items and hands the shared button back); BackButton is the look.
// - `property bool tabBarVisible` (optional, default true): the tab bar shows while the selected
//   tab's top screen allows it.
// - `function screenActivated()` / `function screenDeactivated()` (optional): "becomes active" /
//   "stops being active". Call them from `StackView.onActivated` / `StackView.onDeactivated`;
//   the shell calls them too when a tab change shows or hides the screen.
// - Fonts: `font.family: Style.myriadPro` / `Style.lottaScript` (the names "Myriad Pro" and
//   "Lotta Script" resolve to the embedded stand-ins as well, also inside the SVG art).
// - Assets: `"../assets/<file>"` from a file in views/, components/ or skins/
//   (qrc:/Tarvelo/assets/...). Maps: qrc:/Tarvelo/assets/maps/.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarvelo

ApplicationWindow {
    id: main
    objectName: "Main"
    width: App.initialWidth
    height: App.initialHeight
    visible: true
    title: "Tarvelo"
    color: Style.barColor

    readonly property var tabStacks: [aboutStack, countriesStack, storeStack, settingsStack]
    readonly property var rootScreens: ["views/About.qml", "views/Countries.qml", "views/Store.qml", "views/Settings.qml"]
    readonly property alias tabShell: tabShell
    readonly property alias startup: startup
    readonly property Item sharedBackButton: backButton
    // The selected tab's top screen.
    // A screen of any kind; its optional members (tabBarVisible) are read where present.
    readonly property var currentScreen: tabStacks[tabShell.currentIndex] ? tabStacks[tabShell.currentIndex].currentItem : null
    readonly property bool tabBarShown: currentScreen !== null && currentScreen.tabBarVisible !== false
    // The keyboard focus follows the screen that comes on top (a push, a pop, a tab change), so
    // Tab goes on from there and keys that no control takes reach the shell.
    onCurrentScreenChanged: if (currentScreen) currentScreen.forceActiveFocus()
    property bool splashShown: true

    // The one back button of the app; not placed until a screen receives it.
    property Item backButton: BackButton {
        objectName: "sharedBackButton"
        onClicked: tabShell.backButton_clickHandler()
    }

    TabShell {
        id: tabShell
        stacks: main.tabStacks
        backButton: main.backButton
        onRootScreenRequested: (tab) => main.tabStacks[tab].push(Qt.resolvedUrl(main.rootScreens[tab]), {}, StackView.Immediate)
        onPopRequested: (tab) => main.tabStacks[tab].pop()
    }

    StartupSync {
        id: startup
        // The first tab's top screen, addressed by the About screen's state names.
        onFirstTabStateRequested: (name) => { if (aboutStack.currentItem) aboutStack.currentItem.state = name }
        firstTabSelected: tabShell.currentIndex === 0
    }
    Connections {
        target: aboutStack.currentItem
        ignoreUnknownSignals: true
        function onTryAgainRequested() { startup.tryAgain() }
    }

    // A post refused for an expired or revoked token: the login screen goes on the current tab,
    // as a form pushes it, and the post goes out again once it has left a token.
    ShareNotice {
        id: shareNotice
        onLoginRequested: main.tabStacks[tabShell.currentIndex].push(Qt.resolvedUrl("views/FBLogin.qml"))
    }

    // Runs once the application has initialised, before any screen lays itself out.
    function initializeHandler() {
        tabShell.initialize(App.platformVersion)
    }

    // Pushes a screen on a tab's stack (tests and the screenshot tour use it).
    function pushScreen(tab, url, properties) {
        return tabStacks[tab].push(Qt.resolvedUrl(url), properties || {})
    }
    function popScreen(tab) {
        return tabStacks[tab].pop()
    }

    // Runs once the application has been created.
    function creationCompleteHandler() {
        App.inputMode = "gesture"
        startup.go()
    }

    // On the desktop the app keeps the emulated device's size in layout units and is scaled to
    // fit the window; on a phone or tablet it fills the window.
    readonly property bool emulating: Qt.platform.os !== "android" && Qt.platform.os !== "ios"
    Item {
        id: appArea
        objectName: "appArea"
        width: main.emulating ? App.initialWidth : main.width
        height: main.emulating ? App.initialHeight : main.height
        readonly property real fit: main.emulating ? Math.min(main.width / width, main.height / height) : 1
        scale: fit
        transformOrigin: Item.TopLeft
        x: Math.round((main.width - width * fit) / 2)
        y: Math.round((main.height - height * fit) / 2)
        clip: true

        // Keys that no focused control took: Escape and Backspace go back where the screen's
        // back button would.
        focus: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back || event.key === Qt.Key_Backspace)
                event.accepted = tabShell.pressBackKey()
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            StackLayout {
                id: tabContent
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: tabShell.currentIndex

                StackView {
                    id: aboutStack
                    objectName: "aboutStack"
                    initialItem: About {}
                }
                StackView { id: countriesStack; objectName: "countriesStack" }
                StackView { id: storeStack; objectName: "storeStack" }
                StackView { id: settingsStack; objectName: "settingsStack" }
            }

            TabBarRow {
                id: tabBar
                objectName: "tabBar"
                Layout.fillWidth: true
                visible: main.tabBarShown
                currentIndex: tabShell.currentIndex
                onTabClicked: (index) => tabShell.selectTab(index)
            }
        }

        // Entries whose post was refused and whose login was cancelled, over whichever tab shows.
        NotSharedNotice {
            source: shareNotice
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            anchors.bottomMargin: tabBar.visible ? tabBar.height : 0
            z: 500
            onDismissed: if (main.currentScreen) main.currentScreen.forceActiveFocus()
        }

        // The splash picture, stretched over everything while the app starts.
        Image {
            id: splash
            objectName: "splash"
            anchors.fill: parent
            z: 1000
            source: "assets/splash.png"
            Accessible.ignored: true
            fillMode: Image.Stretch
            visible: opacity > 0
            opacity: main.splashShown ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 350 } }
            MouseArea { anchors.fill: parent; enabled: splash.visible } // no taps through the splash
        }
    }

    Timer {
        id: splashTimer
        interval: 900
        onTriggered: main.splashShown = false
    }

    Component.onCompleted: {
        initializeHandler()
        creationCompleteHandler()
        splashTimer.start()
    }
}
