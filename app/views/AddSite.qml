import QtQuick
import QtQuick.Controls
import Tarvelo

// The form for a new birding site in the country the Sites screen showed. The add button on
// the title board sends it; once the server has accepted it the site is shared as the
// sharing switches say and the screen closes (AddSiteController holds the rules). A tap on
// the art, the heading or a caption closes the soft keyboard.
FocusScope {
    id: addSite
    objectName: "AddSite"

    // The Countries record this screen was opened with.
    property var record
    property Item navigationContent: BackButton {
        objectName: "backButton"
        height: Math.max(28, 44 * art.artScale)
        font.pixelSize: Math.max(13, 22 * art.artScale)
        onClicked: addSite.StackView.view.pop()
    }
    readonly property alias controller: controller
    readonly property alias addButton: addButton
    readonly property alias panel: panel

    function screenActivated() { controller.screenActivated() }
    function screenDeactivated() { controller.screenDeactivated() }
    StackView.onActivated: screenActivated()
    StackView.onDeactivated: screenDeactivated()

    // The inputs whose text the draft keeps, by their names.
    readonly property list<FormField> fields: [nameTxt, dateTxt, observationTxt, descriptionTxt, locationTxt, authorTxt]
    // The form opens with what was typed and neither sent nor discarded; every change from
    // then on goes into the draft.
    Component.onCompleted: {
        for (let i = 0; i < fields.length; ++i) {
            const field = fields[i]
            field.setText(controller.draftText(field.objectName))
            field.textChanged.connect(() => controller.fieldEdited(field.objectName, field.text))
        }
        controller.restoreDraftPosition()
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
        controller.SubmitSite(nameTxt.text, dateTxt.text, observationTxt.text, descriptionTxt.text,
                              locationTxt.text, authorTxt.text)
    }
    // Takes the focus from the inputs, which closes the soft keyboard.
    function clearKeyboardFocus() {
        focusSink.forceActiveFocus()
        App.hideInputPanel()
    }

    AddSiteController {
        id: controller
        record: addSite.record
        appDPI: App.appDPI
        device: App.device
        onPopRequested: stack.close()
        onLoginRequested: stack.openLogin()
    }
    FormStack { id: stack; screen: addSite }
    Item { id: focusSink }

    ArtBackdrop {
        id: art
        objectName: "Tarvelo_AddNewSite"
        anchors.fill: parent
        source: "../assets/Tarvelo_AddNewSite.svg"
        Accessible.ignored: true
        MouseArea {
            anchors.fill: parent
            onClicked: addSite.clearKeyboardFocus()
        }
    }

    NavigationSlot {
        objectName: "navigationSlot"
        x: art.px(24)
        y: art.py(56) - height / 2
        content: addSite.navigationContent
    }
    ActionBarButton {
        id: addButton
        objectName: "addButton"
        text: qsTr("Add")
        Accessible.name: qsTr("Add site")
        enabled: controller.addEnabled
        height: Math.max(28, 44 * art.artScale)
        font.pixelSize: Math.max(13, 22 * art.artScale)
        x: art.px(616) - width
        y: art.py(56) - height / 2
        onClicked: addSite.addHandler()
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
        errorText: qsTr("Your site could not be sent yet. It is kept on this device and goes out by itself when the server can be reached; tap Add to try now.")
        onBlankTapped: addSite.clearKeyboardFocus()

        Text {
            id: heading
            objectName: "heading"
            width: parent.width
            text: controller.countryName.length > 0 ? qsTr("New site in %1").arg(controller.countryName)
                                                    : qsTr("New birding site")
            wrapMode: Text.Wrap
            font.family: Style.lottaScript
            font.pixelSize: controller.headingSize * panel.unit
            color: "#6b4324"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            MouseArea {
                anchors.fill: parent
                onClicked: addSite.clearKeyboardFocus()
            }
        }
        // Where the site is, from the device, before what the user types.
        SitePositionField {
            id: positionField
            objectName: "positionField"
            width: parent.width
            captionSize: controller.captionSize * panel.unit
            inputSize: controller.inputSize * panel.unit
            positionText: controller.positionText
            locating: controller.locating
            message: controller.positionMessage
            onUseTapped: controller.UsePosition()
            onClearTapped: controller.clearPosition()
            onCaptionTapped: addSite.clearKeyboardFocus()
        }
        FormField {
            id: nameTxt
            objectName: "nameTxt"
            width: parent.width
            caption: qsTr("Site name")
            placeholder: qsTr("e.g. Laguna de Fuente de Piedra")
            captionSize: controller.captionSize * panel.unit
            inputSize: controller.inputSize * panel.unit
            next: dateTxt.input
            onCaptionTapped: addSite.clearKeyboardFocus()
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
            onCaptionTapped: addSite.clearKeyboardFocus()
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
            onCaptionTapped: addSite.clearKeyboardFocus()
        }
        FormField {
            id: descriptionTxt
            objectName: "descriptionTxt"
            width: parent.width
            caption: qsTr("Description")
            placeholder: qsTr("What the site is like, the best spots")
            multiLine: true
            captionSize: controller.captionSize * panel.unit
            inputSize: controller.inputSize * panel.unit
            onCaptionTapped: addSite.clearKeyboardFocus()
        }
        FormField {
            id: locationTxt
            objectName: "locationTxt"
            width: parent.width
            caption: qsTr("Location")
            placeholder: qsTr("Nearest town, region or how to get there")
            captionSize: controller.captionSize * panel.unit
            inputSize: controller.inputSize * panel.unit
            next: authorTxt.input
            onCaptionTapped: addSite.clearKeyboardFocus()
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
            next: addButton
            last: true
            onCaptionTapped: addSite.clearKeyboardFocus()
        }
        // Under the last input, away from the add button on the title board.
        DiscardButton {
            id: discardButton
            objectName: "discardButton"
            x: parent.width - width
            textSize: controller.captionSize * panel.unit
            enabled: controller.hasDraft
            onClicked: addSite.discardHandler()
        }
    }
}
