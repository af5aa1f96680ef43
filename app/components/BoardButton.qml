import QtQuick

// A tap area laid exactly over a button drawn into a screen's art (the "Map" and "Add info"
// tags on the title board): the art shows the button, this adds the press and the action, for
// a tap, the accessibility press action and Return, Enter or Space alike.
MouseArea {
    id: area
    property string label: "" // for accessibility: the caption the art shows
    property real radius: height / 4

    cursorShape: Qt.PointingHandCursor
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: area.clicked(null)
    Keys.onReturnPressed: area.clicked(null)
    Keys.onEnterPressed: area.clicked(null)
    Keys.onSpacePressed: area.clicked(null)

    Rectangle {
        anchors.fill: parent
        radius: area.radius
        color: "#000000"
        opacity: area.pressed ? 0.22 : 0
        Behavior on opacity { NumberAnimation { duration: 80 } }
    }
    FocusRing { radius: area.radius }
}
