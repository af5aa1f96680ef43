import QtQuick
import QtQuick.Controls
import Tarvelo

// The Add site form's position: "Use my position" asks the device where the user stands, and
// the position then shows with a button that clears it. While the device looks, a busy
// indicator turns beside the button; when no position comes, a message says why.
Column {
    id: field

    property real captionSize: 12
    property real inputSize: 14
    // "37.1234, -6.4321"; empty: the site has no position.
    property string positionText: ""
    property bool locating: false
    property string message: ""
    readonly property alias useButton: useButton
    readonly property alias clearButton: clearButton

    signal useTapped()
    signal clearTapped()
    // The caption was tapped.
    signal captionTapped()

    spacing: Math.round(captionSize * 0.3)

    Text {
        objectName: "positionCaption"
        width: parent.width
        wrapMode: Text.Wrap
        text: qsTr("Position")
        font.family: Style.myriadPro
        font.pixelSize: field.captionSize
        font.bold: true
        color: Style.accentColor
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        MouseArea {
            anchors.fill: parent
            onClicked: field.captionTapped()
        }
    }
    Row {
        width: parent.width
        spacing: Math.round(field.inputSize * 0.6)

        AccessibleButton {
            id: useButton
            objectName: "usePositionButton"
            visible: field.positionText === ""
            enabled: !field.locating
            text: qsTr("Use my position")
            padding: Math.round(field.inputSize * 0.45)
            leftPadding: Math.round(field.inputSize * 0.9)
            rightPadding: leftPadding
            font.family: Style.myriadPro
            font.pixelSize: field.inputSize
            font.bold: true
            contentItem: Text {
                text: useButton.text
                font: useButton.font
                color: Style.lightTextColor
                opacity: useButton.enabled ? 1 : 0.6
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
            background: Rectangle {
                radius: height / 2
                color: useButton.down ? Qt.darker(Style.accentColor, 1.3) : Style.accentColor
                opacity: useButton.enabled ? 1 : 0.6
            }
            onClicked: field.useTapped()
        }
        BusyIndicator {
            objectName: "positionBusy"
            visible: field.locating
            running: field.locating
            height: useButton.height
            width: height
            Accessible.name: qsTr("Finding your position")
        }
        InfoText {
            objectName: "positionText"
            visible: field.positionText !== ""
            height: clearButton.height
            verticalAlignment: Text.AlignVCenter
            text: field.positionText
            Accessible.name: qsTr("Position %1").arg(field.positionText)
            font.family: Style.myriadPro
            font.pixelSize: field.inputSize
            color: Style.textColor
        }
        AccessibleButton {
            id: clearButton
            objectName: "clearPositionButton"
            visible: field.positionText !== ""
            text: qsTr("Clear")
            Accessible.name: qsTr("Clear position")
            padding: Math.round(field.inputSize * 0.45)
            leftPadding: Math.round(field.inputSize * 0.9)
            rightPadding: leftPadding
            font.family: Style.myriadPro
            font.pixelSize: field.inputSize
            font.bold: true
            contentItem: Text {
                text: clearButton.text
                font: clearButton.font
                color: "#8a2f1c"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
            background: Rectangle {
                radius: height / 2
                color: clearButton.down ? Qt.rgba(0.54, 0.18, 0.11, 0.14) : "transparent"
                border.color: "#b3472d"
                border.width: 1.5
            }
            onClicked: field.clearTapped()
        }
    }
    InfoText {
        objectName: "positionMessage"
        visible: text !== ""
        width: parent.width
        wrapMode: Text.Wrap
        text: field.message
        Accessible.role: Accessible.AlertMessage
        font.family: Style.myriadPro
        font.pixelSize: field.captionSize
        color: "#8a2f1c"
    }
}
