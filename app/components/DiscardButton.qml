import QtQuick
import Tarvelo

// A form's Discard button: a quiet outlined pill on the paper, so it does not compete with the
// form's add button. It takes presses only while the form holds something to discard.
AccessibleButton {
    id: button
    property real textSize: 14

    text: qsTr("Discard")
    Accessible.description: qsTr("Empties the form and forgets what was typed")
    padding: Math.round(textSize * 0.5)
    leftPadding: Math.round(textSize * 1.1)
    rightPadding: leftPadding
    font.family: Style.myriadPro
    font.pixelSize: textSize
    font.bold: true

    contentItem: Text {
        text: button.text
        font: button.font
        color: "#8a2f1c"
        opacity: button.enabled ? 1 : 0.4
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
    background: Rectangle {
        radius: height / 2
        color: button.down ? Qt.rgba(0.54, 0.18, 0.11, 0.14) : "transparent"
        border.color: "#b3472d"
        border.width: 1.5
        opacity: button.enabled ? 1 : 0.4
    }
}
