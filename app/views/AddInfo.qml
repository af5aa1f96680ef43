import QtQuick
import QtQuick.Controls
import Tarvelo

// The form for a new sighting comment on the site the Latest information screen showed. The
// "Add" button under the inputs sends it; once the server has accepted it the comment is
// shared as the user's own feed switch says and the screen closes (AddInfoController holds
// the rules).
FocusScope {
    id: addInfo
    objectName: "AddInfo"

    // The Sites record this screen was opened with.
    property var record
    property Item navigationContent: BackButton {
        objectName: "backButton"
        height: Math.max(28, 44 * art.artScale)
        font.pixelSize: Math.max(13, 22 * art.artScale)
        onClicked: addInfo.StackView.view.pop()
    }
    readonly property alias controller: controller
    readonly property alias addBtn: addBtn
    readonly property alias panel: panel

    function screenActivated() { controller.screenActivated() }
    function screenDeactivated() { controller.screenDeactivated() }
    StackView.onActivated: screenActivated()
    StackView.onDeactivated: screenDeactivated()

    // The inputs whose text the draft keeps, by their names.
    readonly property list<FormField> fields: [dateTxt, observationTxt, authorTxt]
    // The form opens with what was typed and neither sent nor discarded; every change from
    // then on goes into the draft.
    Component.onCompleted: {
        for (let i = 0; i < fields.length; ++i) {
            const field = fields[i]
            field.setText(controller.draftText(field.objectName))
            field.textChanged.connect(() => controller.fieldEdited(field.objectName, field.text))
        }
    }
    function discardHandler() {
        // The button takes no press once the form is empty: a keyboard user goes on from the
        // first field rather than from nowhere.
        const byKeyboard = discardButton.activeFocus
        for (let i = 0; i < fields.length; ++i)
            fields[i].setText("")
        controller.DiscardDraft()
        if (byKeyboard)
            fields[0].input.forceActiveFocus(Qt.TabFocusReason)
    }

    function addHandler() {
        if (addBtn.enabled)
            controller.SubmitComment(dateTxt.text, observationTxt.text, authorTxt.text)
    }

    AddInfoController {
        id: controller
        record: addInfo.record
        appDPI: App.appDPI
        device: App.device
        onPopRequested: stack.close()
        onLoginRequested: stack.openLogin()
    }
    FormStack { id: stack; screen: addInfo }

    ArtBackdrop {
        id: art
        objectName: "Tarvelo_Add_info"
        anchors.fill: parent
        source: "../assets/Tarvelo_Add_info.svg"
        Accessible.ignored: true
    }

    NavigationSlot {
        objectName: "navigationSlot"
        x: art.px(24)
        y: art.py(56) - height / 2
        content: addInfo.navigationContent
    }
    Text {
        id: titleText
        objectName: "titleText"
        anchors.horizontalCenter: parent.horizontalCenter
        y: art.py(56) - height / 2
        text: controller.title
        font.family: Style.lottaScript
        font.pixelSize: controller.titleSize
        color: Style.lightTextColor
        style: Text.Raised
        styleColor: Qt.rgba(0, 0, 0, 0.45)
        Accessible.role: Accessible.TitleBar
        Accessible.name: text
    }

    FormPanel {
        id: panel
        readonly property real unit: controller.itemScaler
        x: art.panelLeft + 24 * art.artScale
        y: art.panelTop + 6 * art.artScale
        width: art.panelRight - art.panelLeft - 48 * art.artScale
        height: art.panelBottom - y - 10 * art.artScale
        spacing: 14 * unit
        textSize: controller.captionSize * unit
        busy: controller.busy
        errorShown: controller.errorShown
        contentOpacity: controller.contentOpacity
        errorText: qsTr("Your sighting could not be sent yet. It is kept on this device and goes out by itself when the server can be reached; tap Add to try now.")

        Text {
            id: heading
            objectName: "heading"
            width: parent.width
            text: controller.siteName.length > 0 ? qsTr("New sighting at %1").arg(controller.siteName)
                                                 : qsTr("New sighting")
            wrapMode: Text.Wrap
            font.family: Style.lottaScript
            font.pixelSize: controller.headingSize * panel.unit
            color: "#6b4324"
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        FormField {
            id: dateTxt
            objectName: "dateTxt"
            width: parent.width
            caption: qsTr("Date")
            placeholder: qsTr("e.g. 14 May 2026")
            inputMethodHints: Qt.ImhPreferNumbers | Qt.ImhNoPredictiveText
            captionSize: controller.captionSize * panel.unit
            inputSize: controller.inputSize * panel.unit
            next: observationTxt.input
        }
        FormField {
            id: observationTxt
            objectName: "observationTxt"
            width: parent.width
            caption: qsTr("What you saw")
            placeholder: qsTr("Species, numbers, behaviour")
            multiLine: true
            captionSize: controller.captionSize * panel.unit
            inputSize: controller.inputSize * panel.unit
        }
        FormField {
            id: authorTxt
            objectName: "authorTxt"
            width: parent.width
            caption: qsTr("Your name")
            inputMethodHints: Qt.ImhNoPredictiveText
            captionSize: controller.captionSize * panel.unit
            inputSize: controller.inputSize * panel.unit
            // Return hands the focus to the add button; it takes a second, deliberate press.
            next: addBtn
            last: true
        }

        footer: Item {
            width: panel.width
            height: addBtn.height
            // The add button's artwork, with its "Add" caption.
            Image {
                id: addBtn
                objectName: "addBtn"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 117.985 * controller.btnScale
                height: 59.7119 * controller.btnScale
                source: "../assets/addBtn.svg"
                sourceSize.width: Math.ceil(width * 2)
                sourceSize.height: Math.ceil(height * 2)
                smooth: true
                enabled: controller.addEnabled
                opacity: !enabled ? 0.45 : addTap.pressed ? 0.75 : 1
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Add sighting")
                Accessible.onPressAction: addInfo.addHandler()
                Keys.onReturnPressed: (event) => { if (!event.isAutoRepeat) addInfo.addHandler() }
                Keys.onEnterPressed: (event) => { if (!event.isAutoRepeat) addInfo.addHandler() }
                Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) addInfo.addHandler() }
                MouseArea {
                    id: addTap
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: addInfo.addHandler()
                }
                FocusRing { radius: height / 2 }
            }
            // Beside the add button, at the far edge, always in view.
            DiscardButton {
                id: discardButton
                objectName: "discardButton"
                anchors.right: parent.right
                anchors.verticalCenter: addBtn.verticalCenter
                textSize: controller.captionSize * panel.unit
                enabled: controller.hasDraft
                onClicked: addInfo.discardHandler()
            }
        }
    }
}
