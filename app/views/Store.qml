import QtQuick
import Tarvelo

// Root screen of the store tab. Its list of store items arrives with the store screen's own
// work; until then it shows the store's artwork and a short note.
Item {
    id: store
    objectName: "Store"
    readonly property string title: qsTr("Store")

    Image {
        anchors.fill: parent
        source: "../assets/Tarvelo_EStore.svg"
        sourceSize: Qt.size(Math.ceil(Math.max(width, height * 640 / 960)), Math.ceil(Math.max(height, width * 960 / 640)))
        fillMode: Image.PreserveAspectCrop
        verticalAlignment: Image.AlignTop
    }
    Text {
        id: titleText
        anchors.horizontalCenter: parent.horizontalCenter
        y: 64 * store.width / 640 - height / 2
        text: store.title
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
        text: qsTr("DVDs, books and packs for birders will be on these shelves soon.")
        font.family: Style.myriadPro
        font.pixelSize: Math.max(14, 28 * store.width / 640)
        color: Style.textColor
    }
}
