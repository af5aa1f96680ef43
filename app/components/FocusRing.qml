import QtQuick
import Tarvelo

// The keyboard focus ring: a leaf-green outline with a paper-coloured inner edge, so it shows
// on the wood and on the paper alike. Put one inside any focusable item; it follows the item's
// active focus unless `shown` is bound to something else (a control's visualFocus, a list's
// current row).
Item {
    id: ring
    property bool shown: parent ? parent.activeFocus : false
    // Corner radius of the inner edge.
    property real radius: 6
    // How far outside the parent's edges the ring is drawn; negative draws it inside, for
    // items in a clipping list.
    property real spread: 3

    anchors.fill: parent
    anchors.margins: -spread
    visible: shown
    z: 1000

    Rectangle {
        anchors.fill: parent
        radius: ring.radius + 3
        color: "transparent"
        border.width: 3
        border.color: Style.focusColor
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 3
        radius: ring.radius
        color: "transparent"
        border.width: 1.5
        border.color: Style.lightTextColor
    }
}
