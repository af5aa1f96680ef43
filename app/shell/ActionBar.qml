import QtQuick
import Tarvelo

// A screen's action bar: the navigation area on the left, the title in the middle and the
// action area on the right. A screen binds its own `navigationContent` here; the shell may put
// the shared back button into it.
Item {
    id: bar
    // The controls of the navigation area: null, a container item whose children are the
    // controls, or a single control.
    property Item navigationContent: null
    // The controls of the action area (right side), the same forms.
    property Item actionContent: null
    property string title: ""
    property real titleSize: 22

    implicitHeight: 56
    width: parent ? parent.width : 0
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.lighter(Style.barColor, 1.25) }
            GradientStop { position: 1.0; color: Style.barColor }
        }
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 2
        color: Style.barHighlightColor
        opacity: 0.6
    }

    Item {
        id: navigationSlot
        anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
        height: parent.height
        width: childrenRect.width
    }
    Item {
        id: actionSlot
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        height: parent.height
        width: childrenRect.width
    }
    Text {
        anchors.centerIn: parent
        width: parent.width - 2 * Math.max(navigationSlot.width, actionSlot.width) - 32
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: bar.title
        color: Style.lightTextColor
        font.family: Style.lottaScript
        font.pixelSize: bar.titleSize
    }

    // The items shown now, so a replaced one can be handed back.
    property Item _shownNavigation: null
    property Item _shownAction: null

    function _place(slot, oldItem, newItem) {
        // The shared back button may already sit in another screen's bar: leave it there.
        if (oldItem && oldItem !== newItem && oldItem.parent === slot)
            oldItem.parent = null
        if (newItem) {
            newItem.parent = slot
            newItem.anchors.verticalCenter = slot.verticalCenter
            newItem.visible = true
        }
        return newItem
    }
    onNavigationContentChanged: _shownNavigation = _place(navigationSlot, _shownNavigation, navigationContent)
    onActionContentChanged: _shownAction = _place(actionSlot, _shownAction, actionContent)
    Component.onCompleted: {
        _shownNavigation = _place(navigationSlot, null, navigationContent)
        _shownAction = _place(actionSlot, null, actionContent)
    }
    Component.onDestruction: {
        // Hand the shared back button back unharmed when the screen goes.
        if (_shownNavigation && _shownNavigation.parent === navigationSlot)
            _shownNavigation.parent = null
    }
}
