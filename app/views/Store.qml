import QtQuick
import QtQuick.Controls
import Tarvelo

// Root screen of the Store tab: a short introduction and one StoreItem row per stored item,
// read once when the screen is made. A tap on an item's kind opens its page in the browser.
Item {
    id: store
    objectName: "Store"

    readonly property string title: qsTr("Store")
    readonly property alias controller: controller
    readonly property alias list: list

    StoreController {
        id: controller
        appDPI: App.appDPI
        device: App.device
    }

    ArtBackdrop {
        id: art
        objectName: "Tarvelo_EStore"
        anchors.fill: parent
        source: "../assets/Tarvelo_EStore.svg"
    }

    InfoText {
        id: titleText
        objectName: "titleText"
        anchors.horizontalCenter: parent.horizontalCenter
        y: art.py(56) - height / 2
        text: store.title
        font.family: Style.lottaScript
        font.pixelSize: controller.titleSize
        color: Style.lightTextColor
        style: Text.Raised
        styleColor: Qt.rgba(0, 0, 0, 0.45)
    }

    StoreList {
        id: list
        objectName: "storeList"
        x: art.panelLeft + 8 * art.artScale
        y: art.panelTop + 10 * art.artScale
        width: art.panelRight - art.panelLeft - 16 * art.artScale
        height: art.panelBottom - y - 10 * art.artScale
        clip: true
        spacing: 0
        cacheBuffer: Math.max(0, height)
        boundsBehavior: Flickable.StopAtBounds
        model: controller.model
        itemScale: controller.itemScaler
        paragraphStyle: controller.paragraphStyle
        onKindTapped: (index, kind) => controller.openKind(index, kind)
        ScrollIndicator.vertical: ScrollIndicator {
            Accessible.name: qsTr("Scroll position")
        }
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Store items")

        header: Column {
            id: intro
            objectName: "intro"
            // The header sits in the list's content item.
            readonly property StoreList list: parent ? parent.parent as StoreList : null
            width: intro.list ? intro.list.width : 0
            spacing: 8
            topPadding: 6
            bottomPadding: 10
            // The paragraphs wrap once the list has its width; the list keeps its first row in
            // place while the header grows above it, so bring the header back into view.
            onHeightChanged: if (intro.list && !intro.list.moving) backToTop.restart()
            Timer {
                id: backToTop
                interval: 0
                onTriggered: if (intro.list) intro.list.positionViewAtBeginning()
            }

            IntroParagraph {
                font: Style.textStyle(intro.list ? intro.list.paragraphStyle : "")
                text: qsTr("Our shelves hold what we would want for a long day in the hide: films of the great wetlands and seabird cliffs, and field guides and site guides for the trips you are planning.")
            }
            IntroParagraph {
                font: Style.textStyle(intro.list ? intro.list.paragraphStyle : "")
                text: qsTr("Each title comes as a DVD, a book or a pack, some as more than one. Tap the kind you want and its page opens in your browser.")
            }
            IntroParagraph {
                font: Style.textStyle(intro.list ? intro.list.paragraphStyle : "")
                text: qsTr("The shelves show what the server offered when the app last synchronised, so you can browse them offline too.")
            }
            Rectangle {
                objectName: "introSeparator"
                x: 12
                width: intro.width - 24
                height: 1.5
                color: Style.separatorColor
                opacity: 0.5
            }
        }

        delegate: Item {
            id: row
            required property int index
            required property string title
            required property string description
            required property bool image1Shown
            required property url image1Source
            required property bool image2Shown
            required property url image2Source
            required property bool dvdShown
            required property bool bookShown
            required property bool packShown
            readonly property StoreList list: ListView.view as StoreList

            width: row.list.width
            height: storeItem.height * row.list.itemScale

            StoreItem {
                id: storeItem
                width: row.width / row.list.itemScale
                scale: row.list.itemScale
                transformOrigin: Item.TopLeft
                title: row.title
                description: row.description
                image1Shown: row.image1Shown
                image1Source: row.image1Source
                image2Shown: row.image2Shown
                image2Source: row.image2Source
                dvdShown: row.dvdShown
                bookShown: row.bookShown
                packShown: row.packShown
                onKindTapped: (kind) => row.list.kindTapped(row.index, kind)
                onGroupFocused: row.list.positionViewAtIndex(row.index, ListView.Contain)
            }
        }

        footer: InfoText {
            id: emptyNote
            objectName: "emptyNote"
            // The footer sits in the list's content item.
            readonly property StoreList list: parent ? parent.parent as StoreList : null
            visible: emptyNote.list !== null && emptyNote.list.count === 0
            width: emptyNote.list ? emptyNote.list.width : 0
            height: visible ? implicitHeight + 40 : 0
            topPadding: 20
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("The shelves stay empty until the app has synchronised with the server.")
            font.family: Style.myriadPro
            font.pixelSize: 30 * (emptyNote.list ? emptyNote.list.itemScale : 1)
            color: Style.separatorColor
            Accessible.ignored: !visible
        }
    }

    // A paragraph of the list's introduction.
    component IntroParagraph: InfoText {
        objectName: "introParagraph"
        x: 12
        width: parent ? parent.width - 24 : 0
        wrapMode: Text.Wrap
        color: Style.textColor
    }
}
