import QtQuick
import Tarvelo

// A birding site's pin on the country map: a round marker centred on the site's spot, the
// same size on the screen whatever the zoom. A tap, the accessibility press action and Return,
// Enter or Space choose the site.
MouseArea {
    id: pin
    // The site's name, for a screen reader.
    property string label: ""
    signal chosen()

    cursorShape: Qt.PointingHandCursor
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: pin.chosen()
    Keys.onReturnPressed: pin.chosen()
    Keys.onEnterPressed: pin.chosen()
    Keys.onSpacePressed: pin.chosen()
    onClicked: pin.chosen()

    // A pale halo keeps the marker readable on the green land and the blue sea alike.
    Rectangle {
        anchors.centerIn: parent
        width: parent.width * 0.62
        height: width
        radius: width / 2
        color: "#fff7e2"
        opacity: pin.pressed ? 1 : 0.8
    }
    Rectangle {
        anchors.centerIn: parent
        width: parent.width * 0.42
        height: width
        radius: width / 2
        color: pin.pressed ? "#d99a00" : "#ffc629"
        border.width: Math.max(1.5, parent.width / 16)
        border.color: "#5a3a1e"
    }
    FocusRing { radius: pin.width / 2 - 3 }
}
