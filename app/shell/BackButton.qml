import QtQuick
import QtQuick.Controls
import Tarvelo

// The app's back button: an arrow with "Back" on a leaf-green pill. The shell owns one shared
// instance; pushed screens of the Countries tab bring their own. Escape and Backspace press the
// back button of the screen on top (the shell finds it by `goesBack`).
AccessibleButton {
    id: control
    readonly property bool goesBack: true
    text: qsTr("Back")
    implicitHeight: 36
    implicitWidth: contentItem.implicitWidth + 24
    padding: 0
    font.family: Style.myriadPro
    font.pixelSize: 16

    contentItem: Row {
        spacing: 4
        leftPadding: 10
        rightPadding: 12
        Canvas {
            width: 10
            height: control.height
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = Style.lightTextColor
                ctx.lineWidth = 2.5
                ctx.lineCap = "round"
                ctx.lineJoin = "round"
                ctx.beginPath()
                ctx.moveTo(width - 2, height / 2 - 6)
                ctx.lineTo(2, height / 2)
                ctx.lineTo(width - 2, height / 2 + 6)
                ctx.stroke()
            }
        }
        Text {
            text: control.text
            font: control.font
            color: Style.lightTextColor
            height: control.height
            verticalAlignment: Text.AlignVCenter
        }
    }
    background: Rectangle {
        radius: height / 2
        color: control.down ? Qt.darker(Style.accentColor, 1.3) : Style.accentColor
        border.color: Qt.lighter(Style.accentColor, 1.4)
        border.width: 1
    }
}
