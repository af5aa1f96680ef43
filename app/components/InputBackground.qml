import QtQuick
import Tarvelo

// The paper-white box of a form input; a thicker green border shows which one has the focus.
Rectangle {
    property bool focused: false
    property real size: 14
    implicitHeight: Math.round(size * 2.2)
    radius: Math.max(3, size * 0.3)
    color: "#fffdf6"
    border.color: focused ? Style.accentColor : Qt.rgba(0.42, 0.26, 0.14, 0.35)
    border.width: focused ? 2 : 1
}
