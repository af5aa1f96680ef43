import QtQuick
import QtQuick.Controls
import Tarvelo

// The first tab's root screen: a busy indicator while the start-up synchronisation runs, then
// the about artwork, or the offline notice with "Try again" when nothing was ever stored. The
// shell switches the state by name ("AboutData", "About", "NoData").
Item {
    id: about
    objectName: "About"

    readonly property string title: qsTr("About")
    // Only the normal state lets the user reach the other tabs.
    readonly property bool tabBarVisible: state === "About"
    readonly property alias controller: controller
    readonly property alias debugTxt: controller.debugTxt
    // The offline notice's "Try again" was pressed.
    signal tryAgainRequested()

    state: "AboutData"
    property string _previousState: "AboutData"
    onStateChanged: {
        controller.stateChanging(_previousState, state)
        _previousState = state
    }

    // Becomes active: first display, and each return to the first tab.
    function screenActivated() {
        const next = controller.activated()
        if (next !== "")
            about.state = next
    }
    StackView.onActivated: screenActivated()

    AboutController {
        id: controller
        appDPI: App.appDPI
        device: App.device
    }

    readonly property real artScale: Math.min(width / 640, height / 960)
    readonly property real margin: 24 * Math.max(0.5, width / 640)

    // The image element: the wooden background behind the loading and offline states.
    Image {
        id: woodImage
        objectName: "woodImage"
        anchors.fill: parent
        source: "../assets/woodBackground.jpg"
        Accessible.ignored: true
        fillMode: Image.PreserveAspectCrop
        asynchronous: false
    }

    Image {
        id: noContentArt
        objectName: "Tarvelo_About_NoContent"
        anchors.fill: parent
        source: "../assets/Tarvelo_About_NoContent.svg"
        Accessible.ignored: true
        sourceSize.width: Math.ceil(Math.max(width, height * 640 / 960))
        sourceSize.height: Math.ceil(Math.max(height, width * 960 / 640))
        fillMode: Image.PreserveAspectCrop
        verticalAlignment: Image.AlignTop
        smooth: true
    }

    // The title on the wooden planks at the top.
    InfoText {
        id: titleText
        objectName: "titleText"
        text: about.title
        anchors.horizontalCenter: parent.horizontalCenter
        y: 64 * about.width / 640 - height / 2
        font.family: Style.lottaScript
        font.pixelSize: controller.titleSize
        color: Style.lightTextColor
        style: Text.Raised
        styleColor: Qt.rgba(0, 0, 0, 0.45)
    }

    Item {
        id: card
        objectName: "Tarvelo_About_Content"
        readonly property real cardScale: Math.min(about.width * 0.82 / 492, (about.height - titleText.y - titleText.height - 16) / 693)
        width: 492 * cardScale
        height: 693 * cardScale
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(titleText.y + titleText.height + 8, (about.height - height) / 2 + 24 * about.width / 640)

        Image {
            anchors.fill: parent
            source: "../assets/Tarvelo_About_Content.svg"
            Accessible.ignored: true
            sourceSize.width: Math.ceil(width)
            sourceSize.height: Math.ceil(height)
            smooth: true
        }
        // The card's lower, paper-coloured part: below the picture's leaf divider, above the
        // dotted line that carries the version.
        Item {
            id: cardText
            x: 44 * card.cardScale
            width: parent.width - 88 * card.cardScale
            y: 398 * card.cardScale
            height: 196 * card.cardScale
            InfoText {
                id: blurb
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: parent.height - offline.height - 6 * card.cardScale
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                fontSizeMode: Text.Fit
                minimumPixelSize: 9
                text: qsTr("Birding sites around the world, with the latest sightings from birders who were there. Choose a country to find its sites, read what has been seen, look at the map and add your own news.")
                font.family: Style.myriadPro
                font.pixelSize: 24 * card.cardScale
                lineHeight: 1.1
                color: Style.textColor
            }
            InfoText {
                id: offline
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Works offline after the first synchronisation.")
                font.family: Style.myriadPro
                font.italic: true
                font.pixelSize: 19 * card.cardScale
                color: Style.separatorColor
            }
        }
        InfoText {
            id: versionLabel
            objectName: "versionLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 616 * card.cardScale
            text: controller.debugTxt
            font.family: Style.myriadPro
            font.pixelSize: 20 * card.cardScale
            color: Style.separatorColor
        }
    }

    BusyIndicator {
        id: busy
        objectName: "busyIndicator"
        anchors.centerIn: parent
        width: 150 * Math.max(0.55, about.width / 640)
        height: width
        padding: 0
        running: visible
        Accessible.name: qsTr("Loading")
        background: Rectangle {
            radius: width / 2
            color: Qt.rgba(0.17, 0.11, 0.06, 0.62)
            border.color: Qt.rgba(1, 0.95, 0.85, 0.25)
        }
        // A ring of light leaf-green dots that turns while the app synchronises.
        contentItem: Item {
            implicitWidth: 96
            implicitHeight: 96
            Repeater {
                model: 10
                Rectangle {
                    required property int index
                    readonly property real angle: index / 10 * 2 * Math.PI
                    // The ring is the Repeater's parent.
                    readonly property real ringSize: parent ? parent.width : 0
                    width: ringSize * 0.13
                    height: width
                    radius: width / 2
                    x: ringSize / 2 + Math.cos(angle) * ringSize * 0.32 - width / 2
                    y: ringSize / 2 + Math.sin(angle) * ringSize * 0.32 - height / 2
                    color: Qt.lighter(Style.barHighlightColor, 1.25)
                    border.color: Qt.rgba(1, 1, 1, 0.5)
                    opacity: 0.25 + 0.75 * index / 9
                    scale: 0.6 + 0.4 * index / 9
                }
            }
            RotationAnimator on rotation {
                running: busy.running
                from: 0
                to: 360
                duration: 1400
                loops: Animation.Infinite
            }
        }
    }

    // A shade behind the text label, so it reads well on the wood.
    Rectangle {
        id: labelShade
        visible: infoLabel.visible
        anchors.centerIn: infoLabel
        width: Math.min(about.width - about.margin, infoLabel.paintedWidth + 2 * about.margin)
        height: infoLabel.paintedHeight + 1.4 * about.margin
        radius: about.margin * 0.6
        color: Qt.rgba(0.17, 0.11, 0.06, 0.62)
        border.color: Qt.rgba(1, 0.95, 0.85, 0.25)
        border.width: 1
    }

    // The text label: what is going on while loading, the offline notice when nothing is stored.
    InfoText {
        id: infoLabel
        objectName: "infoLabel"
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 3 * about.margin
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        font.family: Style.myriadPro
        font.pixelSize: controller.infoTextSize
        fontSizeMode: Text.Fit
        minimumPixelSize: 10
        color: Style.lightTextColor
        style: Text.Raised
        styleColor: Qt.rgba(0, 0, 0, 0.6)
        lineHeight: 1.1
    }

    // Asks for the tree again; shown with the offline notice only.
    LoginChoiceButton {
        id: tryAgain
        objectName: "tryAgainButton"
        visible: false
        text: qsTr("Try again")
        font.pixelSize: Math.max(16, controller.infoTextSize)
        anchors.horizontalCenter: parent.horizontalCenter
        y: about.height - 1.5 * about.margin - height
        focus: visible
        onClicked: about.tryAgainRequested()
    }

    states: [
        State {
            name: "AboutData"
            PropertyChanges { target: woodImage; visible: true }
            PropertyChanges { target: noContentArt; visible: false }
            PropertyChanges { target: titleText; visible: false }
            PropertyChanges { target: card; visible: false }
            PropertyChanges { target: busy; visible: true }
            PropertyChanges {
                target: infoLabel
                visible: true
                text: qsTr("Fetching the latest birding news…")
                y: busy.y - height - 24
                height: implicitHeight
            }
        },
        State {
            name: "About"
            PropertyChanges { target: woodImage; visible: false }
            PropertyChanges { target: noContentArt; visible: true }
            PropertyChanges { target: titleText; visible: true }
            PropertyChanges { target: card; visible: true }
            PropertyChanges { target: busy; visible: false }
            PropertyChanges { target: infoLabel; visible: false }
        },
        State {
            name: "NoData"
            PropertyChanges { target: woodImage; visible: true }
            PropertyChanges { target: noContentArt; visible: false }
            PropertyChanges { target: titleText; visible: false }
            PropertyChanges { target: card; visible: false }
            PropertyChanges { target: busy; visible: false }
            PropertyChanges {
                target: infoLabel
                visible: true
                text: controller.offlineNotice
                y: 1.5 * about.margin
                height: tryAgain.y - 2.5 * about.margin
            }
            PropertyChanges { target: tryAgain; visible: true }
        }
    ]
}
