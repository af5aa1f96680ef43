import QtQuick

// One row of an AccessibleList that can be chosen: a list item named by its text to a screen
// reader. A tap and the accessibility press action choose it through the list's chosen(), the
// same handler as Return on the current row; the focus ring marks the current row while the
// list has the keyboard focus.
Item {
    id: row
    // The row's position; the delegate marks it `required index` to have the list set it.
    property int index: -1
    // What a screen reader says for the row: its text.
    property string name
    readonly property bool pressed: tap.pressed
    // The list the row belongs to (its row scale and text size).
    readonly property AccessibleList list: ListView.view as AccessibleList

    function choose() {
        if (row.list)
            row.list.chosen(row.index)
    }

    width: row.list ? row.list.width : 0
    Accessible.role: Accessible.ListItem
    Accessible.name: name
    Accessible.onPressAction: row.choose()

    MouseArea {
        id: tap
        anchors.fill: parent
        onClicked: row.choose()
    }
    FocusRing {
        shown: row.ListView.isCurrentItem && row.list !== null && row.list.activeFocus
        spread: -2
    }
}
