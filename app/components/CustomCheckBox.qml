import QtQuick
import Tarvelo

// A switch of the Settings screen: a plain 34 by 34 box with two states, "Unselected" and
// "Selected", starting in "Selected". It has no behaviour of its own: a tap, Space, Return or
// Enter, or a screen reader's press or toggle reports `clicked`, and the screen sets the state.
Item {
    id: box
    width: 34
    height: 34

    // What the switch does, for screen readers (the caption beside it).
    property string label: ""
    signal clicked()

    state: "Selected"
    states: [
        State {
            name: "Unselected"
            PropertyChanges { target: art; source: "../assets/checkboxUnselected.svg" }
        },
        State {
            name: "Selected"
            PropertyChanges { target: art; source: "../assets/checkboxSelected.svg" }
        }
    ]

    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            box.clicked()
            event.accepted = true
        }
    }

    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: state === "Selected"
    Accessible.onPressAction: box.clicked()
    Accessible.onToggleAction: box.clicked()

    Image {
        id: art
        anchors.fill: parent
        sourceSize.width: 68
        sourceSize.height: 68
        smooth: true
        Accessible.ignored: true
    }

    FocusRing { radius: 8 }

    // A finger is larger than the box: the tap area reaches a little beyond it.
    MouseArea {
        anchors.fill: parent
        anchors.margins: -10
        cursorShape: Qt.PointingHandCursor
        onClicked: box.clicked()
    }
}
