import QtQuick
import Tarvelo

// Root screen of the Settings tab: the three sharing switches, which show the stored sharing
// preferences and write each change to the device at once, and the app's version.
Item {
    id: settings
    objectName: "Settings"

    readonly property string title: qsTr("Settings")
    readonly property alias controller: controller

    SettingsController {
        id: controller
        appDPI: App.appDPI
        device: App.device
    }

    // The same handling for all three switches: the switch's name says which value it sets.
    function checkBoxClickHandler(box) {
        box.state = controller.CheckBoxClickHandler(box.objectName, box.state)
    }
    // A tap on a caption takes the keyboard focus off the screen's controls, which also
    // puts the on-screen keyboard away.
    function captionClickHandler() {
        settings.forceActiveFocus()
        App.hideInputPanel()
    }

    ArtBackdrop {
        id: art
        objectName: "Tarvelo_Settings_Edit"
        anchors.fill: parent
        source: "../assets/Tarvelo_Settings_Edit.svg"
    }

    InfoText {
        id: titleText
        objectName: "titleText"
        anchors.horizontalCenter: parent.horizontalCenter
        y: art.py(56) - height / 2
        text: settings.title
        font.family: Style.lottaScript
        font.pixelSize: controller.titleSize
        color: Style.lightTextColor
        style: Text.Raised
        styleColor: Qt.rgba(0, 0, 0, 0.45)
    }

    // The switches, their captions and the version, drawn at the profile's item scale.
    Item {
        id: content
        objectName: "content"
        x: art.panelLeft
        y: art.panelTop
        width: (art.panelRight - art.panelLeft) / controller.itemScaler
        height: (art.panelBottom - art.panelTop) / controller.itemScaler
        scale: controller.itemScaler
        transformOrigin: Item.TopLeft

        Column {
            id: switches
            x: 40
            y: 44
            width: content.width - 80
            spacing: 30

            InfoText {
                width: parent.width
                text: qsTr("Sharing on Facebook")
                wrapMode: Text.Wrap
                font.family: Style.myriadPro
                font.pixelSize: 34
                font.bold: true
                color: Style.textColor
            }
            SwitchRow {
                name: "fbCheck"
                startState: controller.switchState("fbCheck")
                onBoxClicked: (box) => settings.checkBoxClickHandler(box)
                onCaptionClicked: settings.captionClickHandler()
                caption: qsTr("Keep my Facebook information while the app runs")
            }
            SwitchRow {
                name: "autoAddCheck"
                startState: controller.switchState("autoAddCheck")
                onBoxClicked: (box) => settings.checkBoxClickHandler(box)
                onCaptionClicked: settings.captionClickHandler()
                caption: qsTr("Post the sites and sightings I add on my own Facebook feed")
            }
            SwitchRow {
                name: "autoAddBirderCheck"
                startState: controller.switchState("autoAddBirderCheck")
                onBoxClicked: (box) => settings.checkBoxClickHandler(box)
                onCaptionClicked: settings.captionClickHandler()
                caption: qsTr("Post the sites and sightings I add on the Tarvelo Facebook page")
            }
        }

        InfoText {
            id: versionLabel
            objectName: "versionLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            y: switches.y + switches.height + 60
            text: controller.versionText
            font.family: Style.myriadPro
            font.pixelSize: 24
            color: Style.separatorColor
        }
    }

    // One switch with its caption beside it.
    component SwitchRow: Item {
        id: switchRow
        property string name
        property string caption
        // The preference as it was left, in this run or an earlier one; taps set it from then on.
        property string startState: "Selected"
        signal boxClicked(CustomCheckBox box)
        signal captionClicked()
        width: parent ? parent.width : 0
        height: Math.max(box.height, captionText.height)

        CustomCheckBox {
            id: box
            objectName: switchRow.name
            anchors.verticalCenter: parent.verticalCenter
            label: switchRow.caption
            onClicked: switchRow.boxClicked(box)
            Component.onCompleted: box.state = switchRow.startState
        }
        Text {
            id: captionText
            objectName: switchRow.name + "Caption"
            x: box.width + 24
            width: parent.width - x
            anchors.verticalCenter: parent.verticalCenter
            text: switchRow.caption
            wrapMode: Text.Wrap
            font.family: Style.myriadPro
            font.pixelSize: 28
            color: Style.textColor
            // Read by screen readers as the switch's own name.
            Accessible.ignored: true
            MouseArea {
                anchors.fill: parent
                onClicked: switchRow.captionClicked()
            }
        }
    }
}
