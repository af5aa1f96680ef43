import QtQuick
import QtQuick.Controls
import Tarvelo

// The birding sites of one country, filled 50 ms after the screen becomes active from the
// stored tree at the current country position. From here: a site's latest information, the
// country's map, the form for a new site, or back.
Item {
    id: sites
    objectName: "Sites"

    // The Countries record this screen was opened with.
    property var record
    // The screen's own back button is its navigation area's only control.
    property Item navigationContent: BackButton {
        objectName: "backButton"
        height: Math.max(28, 44 * art.artScale)
        font.pixelSize: Math.max(13, 22 * art.artScale)
        onClicked: sites.StackView.view.pop()
    }
    readonly property alias controller: controller
    readonly property alias list: list
    readonly property alias addNewBtn: addNewBtn
    readonly property alias mapButton: mapButton

    function screenActivated() {
        list.currentIndex = -1
        controller.screenActivated()
    }
    StackView.onActivated: screenActivated()

    function openMap() {
        StackView.view.push(Qt.resolvedUrl("Maps.qml"), { record: sites.record })
    }
    function openAddSite() {
        // A form that cannot be built leaves this screen where it is rather than pushing an empty page.
        const form = Qt.createComponent("AddSite.qml")
        if (form.status === Component.Ready)
            StackView.view.push(form, { record: sites.record })
    }
    // A tap on a row, its press action or Return on the current row.
    function choose(row) {
        list.currentIndex = row
        controller.chooseSite(row)
    }

    SitesController {
        id: controller
        record: sites.record
        appDPI: App.appDPI
        device: App.device
        onSiteChosen: (site) => sites.StackView.view.push(nextLatestInfo.take() || Qt.resolvedUrl("LatestInfo.qml"),
                                                          { record: site })
    }
    // The Latest information screen, made while this list stands filled and still.
    PreparedScreen {
        id: nextLatestInfo
        source: Qt.resolvedUrl("LatestInfo.qml")
        view: sites.StackView.view
        active: sites.StackView.status === StackView.Active && !controller.fillPending && !list.moving
    }

    ArtBackdrop {
        id: art
        objectName: "Tarvelo_Sites"
        anchors.fill: parent
        designHeight: 960.918
        source: "../assets/Tarvelo_Sites.svg"
    }

    NavigationSlot {
        objectName: "navigationSlot"
        x: art.px(24)
        y: art.py(56) - height / 2
        content: sites.navigationContent
    }
    // Over the "Map" tag of the artwork.
    BoardButton {
        id: mapButton
        objectName: "mapButton"
        label: qsTr("Map")
        x: art.px(524.28)
        y: art.py(28)
        width: 89.72 * art.artScale
        height: 56 * art.artScale
        onClicked: sites.openMap()
    }

    // The panel's content covers the artwork's sample rows so every row, caption and button
    // lines up with the data at any scale and scroll position.
    Rectangle {
        id: panel
        x: art.panelLeft + 4 * art.artScale
        y: art.panelTop + 4 * art.artScale
        width: art.panelRight - art.panelLeft - 8 * art.artScale
        height: art.panelBottom - art.panelTop - 8 * art.artScale
        radius: 14 * art.artScale
        gradient: Gradient {
            GradientStop { position: 0; color: "#fbf8ee" }
            GradientStop { position: 1; color: "#f6efdc" }
        }

        InfoText {
            id: heading
            objectName: "heading"
            x: 20 * art.artScale
            y: 6 * art.artScale
            width: parent.width - 2 * x
            height: 50 * art.artScale
            verticalAlignment: Text.AlignVCenter
            text: controller.countryName
            elide: Text.ElideRight
            fontSizeMode: Text.VerticalFit
            minimumPixelSize: 12
            font.family: Style.lottaScript
            font.pixelSize: controller.headingSize
            color: "#6b4324"
        }
        Rectangle {
            id: headingRule
            x: 20 * art.artScale
            y: heading.y + heading.height + 2 * art.artScale
            width: parent.width - 2 * x
            height: 1.5
            color: Style.separatorColor
            opacity: 0.4
        }

        AccessibleList {
            id: list
            objectName: "sitesList"
            y: headingRule.y + 6 * art.artScale
            width: parent.width
            height: footer.y - y - 6 * art.artScale
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: controller.model
            Accessible.name: qsTr("Sites in %1").arg(controller.countryName)
            itemScale: controller.itemScaler
            rowTextSize: controller.rowTextSize
            onChosen: (index) => sites.choose(index)
            onRowAction: (action, key) => action === "sendAgain" ? controller.sendAgain(key) : controller.discard(key)

            // The whole row, the latest-information picture included, chooses the site.
            delegate: ListRow {
                id: row
                required index
                required property string site
                required property string note
                required property string clientId
                required property bool refused
                height: (siteItem.height + (row.refused ? choices.height + 8 : 0)) * row.list.itemScale
                name: note === "" ? site : site + ", " + note

                SitesItem {
                    id: siteItem
                    width: row.width / row.list.itemScale
                    site: row.site
                    note: row.note
                    textSize: row.list.rowTextSize
                    pressed: row.pressed
                    scale: row.list.itemScale
                    transformOrigin: Item.TopLeft
                }
                // A new site the server refused: sent once more, or given up.
                Row {
                    id: choices
                    visible: row.refused
                    x: 20 * row.list.itemScale
                    y: siteItem.height * row.list.itemScale
                    spacing: 12
                    LoginChoiceButton {
                        objectName: "sendAgainButton"
                        text: qsTr("Send again")
                        font.pixelSize: Math.max(12, row.list.rowTextSize * 0.6 * row.list.itemScale)
                        onClicked: row.list.rowAction("sendAgain", row.clientId)
                    }
                    LoginChoiceButton {
                        objectName: "discardButton"
                        text: qsTr("Discard")
                        font.pixelSize: Math.max(12, row.list.rowTextSize * 0.6 * row.list.itemScale)
                        onClicked: row.list.rowAction("discard", row.clientId)
                    }
                }
            }
        }
        InfoText {
            objectName: "emptyNote"
            visible: list.count === 0 && !controller.fillPending
            anchors.centerIn: list
            width: list.width * 0.8
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("No sites listed for this country yet. Be the first to add one.")
            font.family: Style.myriadPro
            font.pixelSize: 28 * controller.itemScaler
            color: Style.separatorColor
        }

        Item {
            id: footer
            width: parent.width
            height: Math.max(addNewBtn.height, addCaption.height) + 16 * art.artScale
            y: parent.height - height - 4 * art.artScale
            Rectangle {
                x: 20 * art.artScale
                width: parent.width - 2 * x
                height: 1.5
                color: Style.separatorColor
                opacity: 0.4
            }
            Text {
                id: addCaption
                x: 20 * art.artScale
                anchors.verticalCenter: addNewBtn.verticalCenter
                width: addNewBtn.x - x - 8
                text: qsTr("Add New Site")
                elide: Text.ElideRight
                font.family: Style.lottaScript
                font.pixelSize: 32 * art.artScale
                color: "#6b4324"
            }
            // The caption beside it says the same: the button carries it for a screen reader.
            AccessibleButton {
                id: addNewBtn
                objectName: "addNewBtn"
                x: parent.width - width - 14 * art.artScale
                y: 10 * art.artScale
                width: 137.985 * art.artScale
                height: 59.7119 * art.artScale
                padding: 0
                hoverEnabled: true
                text: addCaption.text
                contentItem: Item {}
                background: Loader {
                    objectName: "addSiteSkin"
                    sourceComponent: controller.addSiteSkin === "AddSiteBtn320Skin" ? skin320
                                   : controller.addSiteSkin === "AddSiteBtn160Skin" ? skin160 : skin240
                    // The skin follows the button's state.
                    onLoaded: (item as AddSiteBtnSkin).hostComponent = addNewBtn
                }
                onClicked: sites.openAddSite()
            }
        }
    }

    Component { id: skin160; AddSiteBtn160Skin {} }
    Component { id: skin240; AddSiteBtn240Skin {} }
    Component { id: skin320; AddSiteBtn320Skin {} }
}
