import QtQuick
import Tarvelo

// One row of the Store list: the item's title and description, its two pictures (ImageHolder1,
// ImageHolder2), a separator, and one group for each kind the item comes in (dvdGroup,
// bookGroup, packGroup). A tap on a group reports kindTapped; the rest of the row has no action.
// Hidden pictures and groups give up their place. Laid out in the row's own units.
Item {
    id: item
    objectName: "StoreItem"

    property string title: ""
    property string description: ""
    property bool image1Shown: false
    property url image1Source
    property bool image2Shown: false
    property url image2Source
    property bool dvdShown: false
    property bool bookShown: false
    property bool packShown: false

    // kind: "dvd", "book" or "pack"
    signal kindTapped(string kind)
    // One of the row's groups took the keyboard focus (the list brings the row into view).
    signal groupFocused()

    implicitWidth: 640
    implicitHeight: groups.visibleCount > 0 ? groups.y + groups.height + 22 : separator.y + separator.height + 12

    Accessible.role: Accessible.ListItem
    Accessible.name: title

    InfoText {
        id: titleText
        objectName: "titleText"
        x: 20
        y: 18
        width: item.width - 40
        text: item.title
        wrapMode: Text.Wrap
        font.family: Style.myriadPro
        font.pixelSize: 30
        font.bold: true
        color: Style.textColor
    }

    Row {
        id: pictures
        x: 20
        y: titleText.y + titleText.height + 12
        spacing: 12

        Picture { objectName: "ImageHolder1"; visible: item.image1Shown; source: item.image1Source }
        Picture { objectName: "ImageHolder2"; visible: item.image2Shown; source: item.image2Source }
    }

    InfoText {
        id: descriptionText
        objectName: "descriptionText"
        x: pictures.width > 0 ? pictures.x + pictures.width + 18 : 20
        y: pictures.y
        width: item.width - x - 20
        text: item.description
        wrapMode: Text.Wrap
        font.family: Style.myriadPro
        font.pixelSize: 22
        lineHeight: 1.1
        color: Style.textColor
    }

    Rectangle {
        id: separator
        objectName: "separator"
        x: 20
        y: Math.max(pictures.y + pictures.height, descriptionText.y + descriptionText.height) + 16
        width: item.width - 40
        height: 1.5
        color: Style.separatorColor
        opacity: 0.35
    }

    Row {
        id: groups
        readonly property int visibleCount: (item.dvdShown ? 1 : 0) + (item.bookShown ? 1 : 0) + (item.packShown ? 1 : 0)
        x: 20
        y: separator.y + separator.height + 16
        spacing: 16

        KindGroup {
            objectName: "dvdGroup"; kind: "dvd"; caption: qsTr("DVD"); visible: item.dvdShown
            itemTitle: item.title
            onChosen: item.kindTapped(kind)
            onFocused: item.groupFocused()
        }
        KindGroup {
            objectName: "bookGroup"; kind: "book"; caption: qsTr("Book"); visible: item.bookShown
            itemTitle: item.title
            onChosen: item.kindTapped(kind)
            onFocused: item.groupFocused()
        }
        KindGroup {
            objectName: "packGroup"; kind: "pack"; caption: qsTr("Pack"); visible: item.packShown
            itemTitle: item.title
            onChosen: item.kindTapped(kind)
            onFocused: item.groupFocused()
        }
    }

    // A picture slot: a paper frame, with the picture in it when there is one.
    component Picture: Rectangle {
        property alias source: picture.source
        width: 120
        height: 168
        color: "#f3ecd8"
        border.color: Qt.rgba(0.29, 0.18, 0.09, 0.3)
        border.width: 1.5
        Accessible.ignored: true
        Image {
            id: picture
            anchors.fill: parent
            anchors.margins: 1.5
            sourceSize.width: 240
            sourceSize.height: 336
            fillMode: Image.PreserveAspectCrop
            smooth: true
        }
    }

    // The group of one kind: a button that opens the kind's page.
    component KindGroup: Rectangle {
        id: group
        property string kind
        property string caption
        // The row's title, for a screen reader (an inline component does not see the row).
        property string itemTitle
        readonly property bool pressed: tap.pressed
        signal chosen()
        signal focused()

        width: captionText.implicitWidth + chevron.implicitWidth + 52
        height: 54
        radius: height / 2
        color: pressed ? Qt.darker(Style.accentColor, 1.3) : Style.accentColor
        border.color: Qt.darker(Style.accentColor, 1.6)
        border.width: 1.5

        function tapped() { group.chosen() }

        activeFocusOnTab: true
        onActiveFocusChanged: if (activeFocus) group.focused()
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                group.tapped()
                event.accepted = true
            }
        }
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("%1: %2").arg(caption).arg(itemTitle)
        Accessible.description: qsTr("Opens its page in your browser")
        Accessible.onPressAction: group.tapped()

        Text {
            id: captionText
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            text: group.caption
            font.family: Style.myriadPro
            font.pixelSize: 24
            font.bold: true
            color: Style.lightTextColor
        }
        Text {
            id: chevron
            anchors.left: captionText.right
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: "\u203a"
            font.family: Style.myriadPro
            font.pixelSize: 30
            font.bold: true
            color: Style.lightTextColor
            Accessible.ignored: true
        }
        FocusRing { radius: group.radius }
        MouseArea {
            id: tap
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: group.tapped()
        }
    }
}
