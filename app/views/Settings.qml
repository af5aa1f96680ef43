import QtQuick
import Tarvelo

// Root screen of the settings tab. Its sharing switches arrive with the settings screen's own
// work; until then it shows the settings artwork and the version.
Item {
    id: settings
    objectName: "Settings"
    readonly property string title: qsTr("Settings")

    Image {
        anchors.fill: parent
        source: "../assets/Tarvelo_Settings_Edit.svg"
        sourceSize: Qt.size(Math.ceil(Math.max(width, height * 640 / 960)), Math.ceil(Math.max(height, width * 960 / 640)))
        fillMode: Image.PreserveAspectCrop
        verticalAlignment: Image.AlignTop
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 64 * settings.width / 640 - height / 2
        text: settings.title
        font.family: Style.lottaScript
        font.pixelSize: App.layoutSet(true) === "phone" || App.layoutSet(true) === "240" ? 30 : 70
        color: Style.lightTextColor
        style: Text.Raised
        styleColor: Qt.rgba(0, 0, 0, 0.45)
    }
    Text {
        anchors.centerIn: parent
        width: parent.width * 0.75
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: qsTr("Sharing preferences will be set here.")
        font.family: Style.myriadPro
        font.pixelSize: Math.max(14, 28 * settings.width / 640)
        color: Style.textColor
    }
}
