import QtQuick
import Tarvelo

// One sighting comment: who saw it, when, and what; a separator line 10 units below the
// comment's text. Its preferred width is 525 units in every display profile.
Item {
    id: item
    objectName: "LatestInfoItem"

    // Absent and empty fields both arrive as empty text.
    property string author: ""
    property string date: ""
    property string comment: ""
    // For a sighting not yet on the server: that it waits to be sent, or why it was not.
    property string note: ""
    property int textSize: 26
    readonly property alias infoTxt: infoTxt

    implicitWidth: ItemLayout.latestInfoItemWidth
    width: implicitWidth
    implicitHeight: separator.y + separator.height + 10

    Text {
        id: authorTxt
        objectName: "authorTxt"
        x: 14
        y: 14
        width: item.width - 28 - dateTxt.width - 12
        text: item.author
        elide: Text.ElideRight
        font.family: Style.myriadPro
        font.pixelSize: item.textSize
        font.bold: true
        color: Style.accentColor
    }
    Text {
        id: dateTxt
        objectName: "dateTxt"
        x: item.width - 14 - width
        y: authorTxt.y + (authorTxt.height - height) / 2
        width: Math.min(implicitWidth, item.width * 0.45)
        text: item.date
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignRight
        font.family: Style.myriadPro
        font.pixelSize: item.textSize * 0.8
        font.italic: true
        color: Style.separatorColor
    }
    Text {
        id: infoTxt
        objectName: "infoTxt"
        x: 14
        y: authorTxt.y + Math.max(authorTxt.height, item.textSize) + 6
        width: item.width - 28
        text: item.comment
        wrapMode: Text.Wrap
        font.family: Style.myriadPro
        font.pixelSize: item.textSize
        lineHeight: 1.1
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
        font.pixelSize: item.textSize * 0.8
        font.italic: true
        color: Style.accentColor
    }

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
