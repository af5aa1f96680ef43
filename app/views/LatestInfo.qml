import QtQuick
import QtQuick.Controls
import Tarvelo

// The latest sighting comments of one site, read from the stored tree each time the screen
// becomes active. From here: add a sighting, the site's details (only for a site with a
// location), or back.
Item {
    id: latestInfo
    objectName: "LatestInfo"

    // The Sites record this screen was opened with.
    property var record
    property Item navigationContent: BackButton {
        objectName: "backButton"
        height: Math.max(28, 44 * art.artScale)
        font.pixelSize: Math.max(13, 22 * art.artScale)
        onClicked: latestInfo.StackView.view.pop()
    }
    readonly property alias controller: controller
    readonly property alias list: list
    readonly property alias extraInfoBtn: extraInfoBtn
    readonly property alias addInfoButton: addInfoButton

    function screenActivated() { controller.screenActivated() }
    StackView.onActivated: screenActivated()

    function openDetails() {
        StackView.view.push(Qt.resolvedUrl("ExtraInfo.qml"), { record: latestInfo.record })
    }
    function openAddInfo() {
        // A form that cannot be built leaves this screen where it is rather than pushing an empty page.
        const form = Qt.createComponent("AddInfo.qml")
        if (form.status === Component.Ready)
            StackView.view.push(form, { record: latestInfo.record })
    }

    LatestInfoController {
        id: controller
        record: latestInfo.record
        appDPI: App.appDPI
        device: App.device
    }

    ArtBackdrop {
        id: art
        objectName: "Tarvelo_Latest_info"
        anchors.fill: parent
        source: "../assets/Tarvelo_Latest_info.svg"
    }

    NavigationSlot {
        objectName: "navigationSlot"
        x: art.px(24)
        y: art.py(56) - height / 2
        content: latestInfo.navigationContent
    }
    // Over the "Add info" tag of the artwork.
    BoardButton {
        id: addInfoButton
        objectName: "addInfoButton"
        label: qsTr("Add info")
        x: art.px(479.74)
        y: art.py(28)
        width: 134.26 * art.artScale
        height: 56 * art.artScale
        onClicked: latestInfo.openAddInfo()
    }

    Item {
        id: content
        x: art.panelLeft + 20 * art.artScale
        y: art.panelTop + 12 * art.artScale
        width: art.panelRight - art.panelLeft - 40 * art.artScale
        height: art.panelBottom - y - 12 * art.artScale

        Image {
            id: extraInfoBtn
            objectName: "extraInfoBtn"
            visible: controller.extraInfoVisible
            x: parent.width - width
            y: 4
            width: 173 * controller.btnScale
            height: 59.7119 * controller.btnScale
            source: "../assets/extraInfoBtn.svg"
            sourceSize.width: Math.ceil(width * 2)
            sourceSize.height: Math.ceil(height * 2)
            smooth: true
            opacity: extraInfoTap.pressed ? 0.75 : 1
            activeFocusOnTab: true
            Keys.onReturnPressed: latestInfo.openDetails()
            Keys.onEnterPressed: latestInfo.openDetails()
            Keys.onSpacePressed: latestInfo.openDetails()
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Site details")
            Accessible.onPressAction: latestInfo.openDetails()
            MouseArea {
                id: extraInfoTap
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: latestInfo.openDetails()
            }
            FocusRing { radius: height / 3 }
        }

        Column {
            id: header
            width: parent.width
            spacing: 2
            InfoText {
                id: heading
                objectName: "heading"
                // Leaves room for the site-details button beside it.
                width: parent.width - (extraInfoBtn.visible ? extraInfoBtn.width + 12 : 0)
                text: controller.siteName
                // One line: long names shrink a little, then end in an ellipsis.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.round(controller.headingSize * 0.7)
                elide: Text.ElideRight
                font.family: Style.lottaScript
                font.pixelSize: controller.headingSize
                color: "#6b4324"
            }
            InfoText {
                objectName: "countryLine"
                width: parent.width
                text: controller.countryName
                elide: Text.ElideRight
                font.family: Style.myriadPro
                font.pixelSize: controller.lineSize
                font.capitalization: Font.AllUppercase
                font.letterSpacing: 1
                color: Style.separatorColor
            }
            InfoText {
                objectName: "countLine"
                width: parent.width
                text: list.count === 0 ? qsTr("No sightings reported yet")
                                       : list.count === 1 ? qsTr("1 recent sighting")
                                                          : qsTr("%1 recent sightings").arg(list.count)
                font.family: Style.myriadPro
                font.pixelSize: controller.lineSize
                font.bold: true
                color: Style.accentColor
            }
            InfoText {
                objectName: "hintLine"
                width: parent.width
                text: qsTr("Seen something here? Tap Add info.")
                wrapMode: Text.Wrap
                font.family: Style.myriadPro
                font.pixelSize: controller.lineSize
                font.italic: true
                color: Style.textColor
            }
        }

        Rectangle {
            id: rule
            y: Math.max(header.height, extraInfoBtn.visible ? extraInfoBtn.y + extraInfoBtn.height : 0) + 8
            width: parent.width
            height: 1.5
            color: Style.separatorColor
            opacity: 0.4
        }

        AccessibleList {
            id: list
            objectName: "commentsList"
            onRowAction: (action, key) => action === "sendAgain" ? controller.sendAgain(key) : controller.discard(key)
            y: rule.y + 6
            width: parent.width
            height: parent.height - y
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: controller.model
            Accessible.name: qsTr("Sightings")

            itemScale: controller.itemScaler
            rowTextSize: controller.rowTextSize

            // A comment is read, not chosen: a list item named by its three fields.
            delegate: Item {
                id: row
                required property string author
                required property string date
                required property string comment
                required property string spoken
                required property string note
                required property string clientId
                required property bool refused
                readonly property AccessibleList list: ListView.view as AccessibleList
                width: row.list.width
                height: (commentItem.height + (row.refused ? choices.height + 8 : 0)) * row.list.itemScale
                Accessible.role: Accessible.ListItem
                Accessible.name: spoken
                FocusRing {
                    shown: row.ListView.isCurrentItem && row.list.activeFocus
                    spread: -2
                }

                LatestInfoItem {
                    id: commentItem
                    // The preferred width, unless the panel is narrower at this scale.
                    width: Math.min(implicitWidth, row.width / row.list.itemScale)
                    x: (row.width - width * row.list.itemScale) / 2
                    author: row.author
                    date: row.date
                    comment: row.comment
                    note: row.note
                    textSize: row.list.rowTextSize
                    scale: row.list.itemScale
                    transformOrigin: Item.TopLeft
                }
                // A new sighting the server refused: sent once more, or given up.
                Row {
                    id: choices
                    visible: row.refused
                    x: commentItem.x + 14 * row.list.itemScale
                    y: commentItem.height * row.list.itemScale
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
    }
}
