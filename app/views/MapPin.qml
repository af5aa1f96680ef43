import QtQuick
import Tarvelo

// A birding site's pin on the country map: a round marker centred on the site's spot, the
// same size on the screen whatever the zoom. A tap, the accessibility press action and Return,
// Enter or Space choose the site. While it has the keyboard focus or the mouse over it, a tag
// shows the site's name, so a sighted keyboard user knows which pin Return opens.
MouseArea {
    id: pin
    // The site's name, for a screen reader.
    property string label: ""
    property real labelSize: 14
    signal chosen()

    cursorShape: Qt.PointingHandCursor
    hoverEnabled: true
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

    // Above the pin, or below it near the top edge; kept inside the map area sideways.
    Rectangle {
        id: tag
        objectName: "pinTag"
        readonly property real room: pin.parent ? pin.parent.width : pin.width
        visible: pin.activeFocus || pin.containsMouse
        z: 1001
        width: Math.min(name.implicitWidth + 16, tag.room - 8)
        height: name.implicitHeight + 8
        radius: 6
        x: Math.max(4 - pin.x, Math.min(tag.room - 4 - pin.x - tag.width, (pin.width - tag.width) / 2))
        y: pin.y >= tag.height + 4 ? -tag.height - 4 : pin.height + 4
        color: "#fff7e2"
        border.color: "#5a3a1e"
        border.width: 1
        Accessible.ignored: true
        Text {
            id: name
            anchors.centerIn: parent
            width: Math.min(implicitWidth, tag.width - 16)
            text: pin.label
            elide: Text.ElideRight
            font.family: Style.myriadPro
            font.pixelSize: pin.labelSize
            color: "#2a3a2c"
            // The pin itself carries the name for a screen reader.
            Accessible.ignored: true
        }
    }
}
