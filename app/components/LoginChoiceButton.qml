import QtQuick
import Tarvelo

// A button of a message on the wood (the login screen's "Try again" and "Cancel").
AccessibleButton {
    id: button
    padding: font.pixelSize * 0.75
    font.family: Style.myriadPro
    font.pixelSize: 18

    background: Rectangle {
        implicitWidth: button.font.pixelSize * 7.5
        implicitHeight: button.font.pixelSize * 2.6
        radius: button.font.pixelSize * 0.55
        color: button.pressed ? Qt.darker(Style.barHighlightColor, 1.3) : Style.barHighlightColor
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.3)
    }
    contentItem: Text {
        text: button.text
        font: button.font
        color: Style.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}
