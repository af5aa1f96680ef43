import QtQuick
import QtQuick.Controls
import Tarvelo

// The content of a form screen on the art's paper panel: the inputs in a column that scrolls
// (the focused input is kept in view, also above a soft keyboard), an optional footer below
// it, the error message over the faded form and the busy indicator.
Item {
    id: panel

    default property alias content: column.data
    property alias footer: footerSlot.data
    property real spacing: 10
    property bool busy: false
    property bool errorShown: false
    property real contentOpacity: 1
    property string errorText: ""
    property real textSize: 14
    readonly property alias flickable: flick

    // A tap on the panel between the inputs.
    signal blankTapped()

    // Scrolls so the item, an input of the form, is in view; within a text area that grows
    // as it is typed in, the part with the cursor.
    function ensureVisible(item, rect) {
        const area = rect || Qt.rect(0, 0, item.width, item.height)
        const top = item.mapToItem(flick.contentItem, 0, area.y).y
        const bottom = top + area.height
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top - panel.spacing)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(flick.contentHeight - flick.height, bottom - flick.height + panel.spacing)
    }
    function holds(item) {
        for (let p = item; p; p = p.parent) {
            if (p === column)
                return true
        }
        return false
    }
    Connections {
        target: panel.Window.window
        function onActiveFocusItemChanged() {
            const item = panel.Window.activeFocusItem
            if (item && panel.holds(item))
                panel.ensureVisible(item)
        }
    }
    function showCursor() {
        // Only text inputs have a cursor; other items give no text input.
        const item = panel.Window.activeFocusItem as TextEdit
        if (item && panel.holds(item))
            panel.ensureVisible(item, item.cursorRectangle)
    }
    Connections {
        target: panel.Window.activeFocusItem
        ignoreUnknownSignals: true
        // After the layout has followed a new line, so the area's new height counts.
        function onCursorRectangleChanged() { showCursorLater.restart() }
    }
    Timer {
        id: showCursorLater
        interval: 0
        onTriggered: panel.showCursor()
    }

    Flickable {
        id: flick
        objectName: "formFlickable"
        width: parent.width
        anchors.top: parent.top
        anchors.bottom: footerSlot.top
        anchors.bottomMargin: footerSlot.height > 0 ? panel.spacing : 0
        clip: true
        contentWidth: width
        contentHeight: column.height + 2 * panel.spacing
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {
            Accessible.name: qsTr("Scroll position")
        }
        // The column is laid out after the text area has grown: look at the cursor again then.
        onContentHeightChanged: panel.showCursor()

        MouseArea {
            width: flick.contentWidth
            height: Math.max(flick.contentHeight, flick.height)
            onClicked: panel.blankTapped()
        }
        Column {
            id: column
            objectName: "formContent"
            y: panel.spacing
            width: flick.width
            spacing: panel.spacing
            opacity: panel.contentOpacity
        }
    }

    Item {
        id: footerSlot
        anchors.bottom: parent.bottom
        width: parent.width
        height: childrenRect.height
    }

    Rectangle {
        id: errorBox
        objectName: "errorShade"
        visible: panel.errorShown
        anchors.centerIn: parent
        width: parent.width * 0.86
        height: errorMessage.implicitHeight + panel.textSize * 1.6
        radius: panel.textSize * 0.6
        color: "#fbf4e2"
        border.color: "#b3472d"
        border.width: 1.5
        Text {
            id: errorMessage
            objectName: "errorMessage"
            anchors.centerIn: parent
            width: parent.width - panel.textSize * 1.6
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: panel.errorText
            font.family: Style.myriadPro
            font.pixelSize: panel.textSize
            color: "#8a2f1c"
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }

    BusyIndicator {
        objectName: "busyIndicator"
        anchors.centerIn: parent
        // Below the error message when both show (a new try after a failed call).
        anchors.verticalCenterOffset: panel.errorShown ? errorBox.height / 2 + height : 0
        width: Math.max(32, panel.width * 0.18)
        height: width
        running: panel.busy
        visible: running
        Accessible.name: qsTr("Loading")
    }
}
