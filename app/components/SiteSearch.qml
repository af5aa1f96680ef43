import QtQuick
import QtQuick.Controls
import Tarvelo

// The "Search sites" field and, while something is typed, the sites of every country that
// match it, each row naming the site and its country. With the field empty only the field
// shows, and the screen's own list below it.
Item {
    id: search

    // The screen's item scale factor and row text size.
    property real itemScale: 1
    property int rowTextSize: 36
    readonly property alias controller: controller
    readonly property alias field: field
    readonly property alias results: results
    readonly property bool searching: controller.active
    readonly property real fieldHeight: field.height

    // A result was chosen: open this Sites record's latest information.
    signal siteChosen(var site)

    // The screen became active again: search the tree held now.
    function refresh() { controller.refresh() }

    SiteSearchController {
        id: controller
        text: field.text
        onSiteChosen: (site) => search.siteChosen(site)
    }

    TextField {
        id: field
        objectName: "searchField"
        width: parent.width
        font.family: Style.myriadPro
        font.pixelSize: Math.max(14, search.rowTextSize * search.itemScale * 0.8)
        color: Style.textColor
        placeholderText: qsTr("Search sites")
        placeholderTextColor: Qt.rgba(0.35, 0.3, 0.25, 0.55)
        inputMethodHints: Qt.ImhNoPredictiveText
        activeFocusOnTab: true
        selectByMouse: true
        padding: Math.round(font.pixelSize * 0.45)
        Accessible.role: Accessible.EditableText
        Accessible.name: placeholderText
        Accessible.onPressAction: field.forceActiveFocus(Qt.OtherFocusReason)
        // Down or Return goes on to the results.
        Keys.onDownPressed: if (results.count > 0) results.forceActiveFocus(Qt.TabFocusReason)
        onAccepted: if (results.count > 0) results.forceActiveFocus(Qt.TabFocusReason)
        background: InputBackground { focused: field.activeFocus; size: field.font.pixelSize }
    }

    AccessibleList {
        id: results
        objectName: "searchResults"
        visible: search.searching
        y: field.height + 6
        width: parent.width
        height: parent.height - y
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: controller.model
        Accessible.name: qsTr("Sites found")
        itemScale: search.itemScale
        rowTextSize: search.rowTextSize
        onChosen: (index) => {
            results.currentIndex = index
            controller.chooseResult(index)
        }

        delegate: ListRow {
            id: row
            objectName: "searchRow"
            required index
            required property string site
            required property string country
            height: (texts.height + 24) * row.list.itemScale
            name: country === "" ? site : site + ", " + country

            Rectangle {
                anchors.fill: parent
                color: row.pressed ? "#e3ecd2" : "#fbf8ee"
                opacity: 0.92
            }
            // The row carries the name for a screen reader; these texts only draw it.
            Column {
                id: texts
                x: 28 * row.list.itemScale
                y: 12 * row.list.itemScale
                width: row.width - 2 * x
                Text {
                    width: parent.width
                    text: row.site
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Style.myriadPro
                    font.pixelSize: row.list.rowTextSize * row.list.itemScale
                    color: Style.textColor
                }
                Text {
                    width: parent.width
                    text: row.country
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Style.myriadPro
                    font.pixelSize: row.list.rowTextSize * 0.7 * row.list.itemScale
                    color: Style.accentColor
                }
            }
            Rectangle {
                x: 20 * row.list.itemScale
                y: row.height - height
                width: row.width - 2 * x
                height: 2
                color: Style.separatorColor
                opacity: 0.35
            }
        }
    }

    InfoText {
        objectName: "noSitesFound"
        visible: search.searching && results.count === 0
        x: (parent.width - width) / 2
        y: results.y + 20 * search.itemScale
        width: parent.width * 0.8
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: qsTr("No sites found")
        font.family: Style.myriadPro
        font.pixelSize: 30 * search.itemScale
        color: Style.separatorColor
    }
}
