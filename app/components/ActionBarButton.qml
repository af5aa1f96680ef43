import QtQuick
import QtQuick.Controls
import Tarvelo

// A text button on a screen's title board, in the back button's leaf-green pill.
AccessibleButton {
    id: control
    implicitHeight: 36
    implicitWidth: contentItem.implicitWidth + 2 * Math.round(height * 0.45)
    padding: 0
    font.family: Style.myriadPro
    font.pixelSize: 16
    font.bold: true

    contentItem: Text {
        text: control.text
        font: control.font
        color: Style.lightTextColor
        opacity: control.enabled ? 1 : 0.55
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: height / 2
        color: control.down ? Qt.darker(Style.accentColor, 1.3) : Style.accentColor
        opacity: control.enabled ? 1 : 0.6
        border.color: Qt.lighter(Style.accentColor, 1.4)
        border.width: 1
    }
}
