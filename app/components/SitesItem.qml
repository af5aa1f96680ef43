import QtQuick
import Tarvelo

// One row of the Sites list: the site's name, and at the right end the latest-information
// button picture (20 units from the edge, centred vertically). The picture has no action of
// its own: a tap anywhere on the row chooses the site. Laid out in the row's own units.
Item {
    id: item
    objectName: "SitesItem"

    property string site: ""
    // For a new site not yet on the server: that it waits to be sent, or why it was not.
    property string note: ""
    property int textSize: 30
    property bool pressed: false
    readonly property alias infoTxt: infoTxt
    readonly property alias latestInfoBtnRaster: latestInfoBtnRaster

    implicitWidth: 600
    // At least the height of one row of the artwork; more when a long name wraps.
    implicitHeight: Math.max(78, ItemLayout.separatorY(noteTxt.y, noteTxt.visible ? noteTxt.implicitHeight : 0) + separator.height + 6)

    Rectangle {
        anchors.fill: parent
        color: "#e3ecd2"
        opacity: item.pressed ? 0.9 : 0
    }

    Image {
        id: latestInfoBtnRaster
        objectName: "latestInfoBtnRaster"
        width: 142.753
        height: 46.7275
        x: ItemLayout.buttonX(item.width, width)
        y: ItemLayout.centredY(item.height, height)
        source: "../assets/latestInfoBtnRaster.svg"
        // The row is the list item; the picture only says the row leads on.
        Accessible.ignored: true
        sourceSize.width: Math.ceil(width * 2)
        sourceSize.height: Math.ceil(height * 2)
        smooth: true

        // The button's caption; its translucent body is drawn to carry it.
        // Between the left end of the body and the chevron disc (which starts at x 101.5).
        Text {
            x: 10
            width: 88
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("LATEST INFO")
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            font.family: Style.myriadPro
            font.pixelSize: 14
            font.bold: true
            color: "#1f4a26"
        }
    }

    Text {
        id: infoTxt
        objectName: "infoTxt"
        x: 20
        y: Math.max(8, (78 - height) / 2)
        width: ItemLayout.labelWidth(x, latestInfoBtnRaster.x)
        text: item.site
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        font.family: Style.myriadPro
        font.pixelSize: item.textSize
        color: Style.textColor
    }

    Text {
        id: noteTxt
        objectName: "noteTxt"
        x: infoTxt.x
        y: infoTxt.y + infoTxt.height + (visible ? 4 : 0)
        width: infoTxt.width
        visible: item.note !== ""
        text: item.note
        wrapMode: Text.Wrap
        font.family: Style.myriadPro
        font.pixelSize: item.textSize * 0.7
        font.italic: true
        color: Style.accentColor
    }

    // 10 units below the name (and its note), 20 units shorter than the row.
    Rectangle {
        id: separator
        objectName: "separator"
        x: (item.width - width) / 2
        y: ItemLayout.separatorY(noteTxt.y, noteTxt.visible ? noteTxt.implicitHeight : 0)
        width: ItemLayout.separatorWidth(item.width)
        height: 1.5
        color: Style.separatorColor
        opacity: 0.35
    }
}
