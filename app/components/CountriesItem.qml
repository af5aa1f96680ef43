import QtQuick
import Tarvelo

// One row of the Countries list: the country's name, wrapped onto further lines when long,
// with a separator line 10 units below the last line. Laid out in its own units; the list
// draws it at the screen's item scale.
Item {
    id: item
    objectName: "CountriesItem"

    // The country's name (the record's `country` field); empty for a row without a record.
    property string title: ""
    // Top of the separator line: the label's top plus its height plus 10.
    property real lineHeight: 40
    property int textSize: 36
    property bool pressed: false
    readonly property alias infoTxt: infoTxt

    implicitWidth: 608
    implicitHeight: lineHeight + separator.height + 12

    Rectangle {
        anchors.fill: parent
        color: item.pressed ? "#e3ecd2" : "#fbf8ee" // every row the same; a pressed row lights up
        opacity: 0.92
    }

    Text {
        id: infoTxt
        objectName: "infoTxt"
        x: 28
        y: 16
        width: chevron.x - 16 - x
        text: item.title
        wrapMode: Text.Wrap
        font.family: Style.myriadPro
        font.pixelSize: item.textSize
        color: Style.textColor
        onHeightChanged: item.lineHeight = ItemLayout.separatorY(y, height)
        onYChanged: item.lineHeight = ItemLayout.separatorY(y, height)
    }

    // A quiet pointer that the row leads on.
    Text {
        id: chevron
        x: item.width - 28 - width
        y: infoTxt.y + Math.min(infoTxt.height, infoTxt.font.pixelSize * 1.4) / 2 - height / 2
        text: "\u203a"
        font.family: Style.myriadPro
        font.pixelSize: item.textSize * 1.3
        color: Style.accentColor
    }

    Rectangle {
        id: separator
        objectName: "separator"
        x: (item.width - width) / 2
        y: item.lineHeight
        width: ItemLayout.separatorWidth(item.width)
        height: 2
        color: Style.separatorColor
        opacity: 0.35
    }

    Component.onCompleted: lineHeight = ItemLayout.separatorY(infoTxt.y, infoTxt.height)
}
