import QtQuick
import QtQuick.Controls
import Tarvelo

// One input of a form screen: its caption above a one-line field, or above a text area that
// grows with what is typed. Return in a one-line field moves the focus to `next` (never
// presses a button); Tab and Shift+Tab move between fields, also out of a text area.
Column {
    id: field

    property alias caption: captionText.text
    property bool multiLine: false
    property int inputMethodHints: Qt.ImhNone
    property string placeholder: ""
    // Where Return in a one-line field moves the focus; the soft keyboard's Return key says
    // "Next", or "Done" with `last`.
    property Item next: null
    property bool last: false
    property real captionSize: 12
    property real inputSize: 14

    // The input in use: the text area of a multi-line field, otherwise the one-line field.
    readonly property Item input: field.multiLine ? area : line
    readonly property string text: field.multiLine ? area.text : line.text

    // The caption was tapped.
    signal captionTapped()

    // Puts a text into the input in use, as when the form opens with a draft or is emptied.
    function setText(value) {
        if (field.multiLine)
            area.text = value
        else
            line.text = value
    }

    spacing: Math.round(captionSize * 0.3)

    Text {
        id: captionText
        objectName: field.objectName + "Caption"
        width: parent.width
        wrapMode: Text.Wrap
        font.family: Style.myriadPro
        font.pixelSize: field.captionSize
        font.bold: true
        color: Style.accentColor
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        MouseArea {
            anchors.fill: parent
            onClicked: field.captionTapped()
        }
    }

    // Both inputs exist; the one not in use is hidden, so Tab and a screen reader pass it by.
    TextField {
        id: line
        objectName: field.multiLine ? "" : field.objectName + "Input"
        visible: !field.multiLine
        width: parent.width
        font.family: Style.myriadPro
        font.pixelSize: field.inputSize
        color: Style.textColor
        placeholderText: field.placeholder
        placeholderTextColor: Qt.rgba(0.35, 0.3, 0.25, 0.55)
        inputMethodHints: field.inputMethodHints
        activeFocusOnTab: true
        selectByMouse: true
        padding: Math.round(field.inputSize * 0.45)
        EnterKey.type: field.last ? Qt.EnterKeyDone : Qt.EnterKeyNext
        Accessible.name: field.caption
        Accessible.description: field.placeholder
        onAccepted: if (field.next) field.next.forceActiveFocus(Qt.TabFocusReason)
        background: InputBackground { focused: line.activeFocus; size: field.inputSize }
    }

    TextArea {
        id: area
        objectName: field.multiLine ? field.objectName + "Input" : ""
        visible: field.multiLine
        width: parent.width
        // Three lines to begin with; it grows as the text does.
        height: Math.max(implicitHeight, field.inputSize * 4.6)
        font.family: Style.myriadPro
        font.pixelSize: field.inputSize
        color: Style.textColor
        placeholderText: field.placeholder
        placeholderTextColor: Qt.rgba(0.35, 0.3, 0.25, 0.55)
        inputMethodHints: field.inputMethodHints
        wrapMode: TextEdit.Wrap
        activeFocusOnTab: true
        selectByMouse: true
        padding: Math.round(field.inputSize * 0.45)
        Accessible.name: field.caption
        Accessible.description: field.placeholder
        // Return starts a new line; Tab leaves the area instead of typing a tab.
        Keys.onTabPressed: (event) => { area.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason); event.accepted = true }
        Keys.onBacktabPressed: (event) => { area.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason); event.accepted = true }
        background: InputBackground { focused: area.activeFocus; size: field.inputSize }
    }
}
