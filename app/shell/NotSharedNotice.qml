import QtQuick
import Tarvelo

// The notice that an entry was not shared on the social network (the login for a refused post
// was cancelled), over whichever tab is current until the birder dismisses it. It takes the
// keyboard focus when it comes; Return, Space or Escape on its button dismisses it.
Rectangle {
    id: notice
    objectName: "notSharedNotice"

    property ShareNotice source: null
    // The notice went away at the birder's request: the focus goes back to the screen.
    signal dismissed()

    readonly property bool shown: source !== null && source.shown
    readonly property real textSize: Math.max(14, width / 26)

    visible: shown
    height: row.implicitHeight + textSize * 1.2
    color: "#fbf4e2"
    border.color: "#b3472d"
    border.width: 1.5

    Accessible.role: Accessible.AlertMessage
    Accessible.name: source ? source.text : ""

    onShownChanged: if (shown) dismissButton.forceActiveFocus(Qt.OtherFocusReason)

    function dismiss() {
        if (source)
            source.dismiss()
        notice.dismissed()
    }

    // Taps on the notice do not reach the screen below it.
    MouseArea { anchors.fill: parent }

    Row {
        id: row
        anchors.centerIn: parent
        width: parent.width - notice.textSize * 1.2
        spacing: notice.textSize * 0.8

        Text {
            objectName: "notSharedText"
            width: row.width - dismissButton.width - row.spacing
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.Wrap
            text: notice.source ? notice.source.text : ""
            font.family: Style.myriadPro
            font.pixelSize: notice.textSize
            color: "#8a2f1c"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        LoginChoiceButton {
            id: dismissButton
            objectName: "notSharedDismissButton"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Dismiss")
            font.pixelSize: notice.textSize
            onClicked: notice.dismiss()
            Keys.onEscapePressed: notice.dismiss()
        }
    }
}
