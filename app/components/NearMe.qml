import QtQuick
import QtQuick.Controls
import Tarvelo

// The Countries screen's "Near me": a button on the title board that swaps the countries list
// for the stored sites that have a position, nearest first, each with its distance. Back, on
// the board's left, returns to the countries. While the device looks for the position a busy
// indicator turns; when none comes, or no site has a position, a message says so.
// NearMeController holds the rules.
FocusScope {
    id: nearMe

    // The screen's art (the title board's coordinates) and the area the list takes over.
    property ArtBackdrop art: null
    property Item listArea: null
    property real itemScale: 1
    property int rowTextSize: 30

    readonly property alias controller: controller
    readonly property alias list: list
    readonly property bool shown: controller.shown
    readonly property string title: qsTr("Near me")
    // Title board places, in the art's design units.
    readonly property real artScale: nearMe.art ? nearMe.art.artScale : 1
    function px(x) { return nearMe.art ? nearMe.art.px(x) : x }
    function py(y) { return nearMe.art ? nearMe.art.py(y) : y }

    // A site was chosen: its Latest information screen is wanted.
    signal siteChosen(var record)

    NearMeController {
        id: controller
        onSiteChosen: (record) => nearMe.siteChosen(record)
    }

    ActionBarButton {
        id: showButton
        objectName: "nearMeButton"
        visible: !controller.shown
        text: nearMe.title
        Accessible.name: qsTr("Sites near me")
        height: Math.max(28, 44 * nearMe.artScale)
        font.pixelSize: Math.max(13, 22 * nearMe.artScale)
        x: nearMe.px(616) - width
        y: nearMe.py(56) - height / 2
        onClicked: {
            controller.show()
            list.forceActiveFocus(Qt.OtherFocusReason)
        }
    }
    BackButton {
        id: backButton
        objectName: "nearMeBackButton"
        visible: controller.shown
        Accessible.description: qsTr("Back to the countries")
        height: Math.max(28, 44 * nearMe.artScale)
        font.pixelSize: Math.max(13, 22 * nearMe.artScale)
        x: nearMe.px(24)
        y: nearMe.py(56) - height / 2
        onClicked: {
            controller.hide()
            showButton.forceActiveFocus(Qt.OtherFocusReason)
        }
    }

    AccessibleList {
        id: list
        objectName: "nearMeList"
        visible: controller.shown
        x: nearMe.listArea ? nearMe.listArea.x : 0
        y: nearMe.listArea ? nearMe.listArea.y : 0
        width: nearMe.listArea ? nearMe.listArea.width : nearMe.width
        height: nearMe.listArea ? nearMe.listArea.height : nearMe.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: controller.model
        Accessible.name: qsTr("Sites by distance")
        itemScale: nearMe.itemScale
        rowTextSize: nearMe.rowTextSize
        onChosen: (index) => controller.chooseSite(index)
        Keys.onEscapePressed: backButton.clicked()

        delegate: ListRow {
            id: row
            objectName: "nearMeRow"
            required index
            required property string site
            required property string distance
            required property string rowName
            readonly property real textSize: row.list.rowTextSize * row.list.itemScale
            height: Math.max(siteText.height, distanceText.height) + textSize * 1.1
            name: row.rowName

            Text {
                id: siteText
                objectName: "nearMeSite"
                x: row.textSize * 0.6
                anchors.verticalCenter: parent.verticalCenter
                width: distanceText.x - x - row.textSize * 0.5
                text: row.site
                wrapMode: Text.Wrap
                font.family: Style.myriadPro
                font.pixelSize: row.textSize
                color: Style.textColor
            }
            Text {
                id: distanceText
                objectName: "nearMeDistance"
                x: row.width - width - row.textSize * 0.6
                anchors.verticalCenter: parent.verticalCenter
                text: row.distance
                font.family: Style.myriadPro
                font.pixelSize: row.textSize * 0.85
                color: Style.accentColor
            }
            Rectangle {
                x: row.textSize * 0.6
                y: row.height - height
                width: row.width - 2 * x
                height: 1.5
                color: Style.separatorColor
                opacity: 0.5
            }
        }
    }

    BusyIndicator {
        objectName: "nearMeBusy"
        anchors.centerIn: list
        width: Math.max(32, list.width * 0.18)
        height: width
        running: controller.shown && controller.busy
        visible: running
        Accessible.name: qsTr("Finding your position")
    }
    Column {
        anchors.centerIn: list
        width: list.width * 0.8
        spacing: 12
        visible: controller.shown && controller.message !== ""
        InfoText {
            objectName: "nearMeMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: controller.message
            Accessible.role: Accessible.AlertMessage
            font.family: Style.myriadPro
            font.pixelSize: Math.max(13, 30 * nearMe.itemScale)
            color: Style.separatorColor
        }
        LoginChoiceButton {
            objectName: "nearMeTryAgain"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Try again")
            font.pixelSize: Math.max(13, 26 * nearMe.itemScale)
            onClicked: controller.locate()
        }
    }
}
