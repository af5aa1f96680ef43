import QtQuick
import QtQuick.Controls
import Tarvelo

// Site details: where a site lies and what it is like, from the Sites record the screen was
// opened with. Read only.
Item {
    id: extraInfo
    objectName: "ExtraInfo"

    property var record
    property Item navigationContent: BackButton {
        objectName: "backButton"
        height: Math.max(28, 44 * art.artScale)
        font.pixelSize: Math.max(13, 22 * art.artScale)
        onClicked: extraInfo.StackView.view.pop()
    }
    readonly property alias controller: controller
    readonly property alias locationTxt: locationTxt
    readonly property alias descriptionTxt: descriptionTxt

    ExtraInfoController {
        id: controller
        record: extraInfo.record
        appDPI: App.appDPI
        device: App.device
    }

    ArtBackdrop {
        id: art
        objectName: "Tarvelo_Extra_Info"
        anchors.fill: parent
        source: "../assets/Tarvelo_Extra_Info.svg"
    }

    NavigationSlot {
        objectName: "navigationSlot"
        x: art.px(24)
        y: art.py(56) - height / 2
        content: extraInfo.navigationContent
    }

    Flickable {
        id: flick
        x: art.panelLeft + 20 * art.artScale
        y: art.panelTop + 14 * art.artScale
        width: art.panelRight - art.panelLeft - 40 * art.artScale
        height: art.panelBottom - y - 14 * art.artScale
        clip: true
        contentWidth: width
        contentHeight: body.height * controller.itemScaler
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {
            Accessible.name: qsTr("Scroll position")
        }

        // The keyboard scrolls a long description: the arrows by a line, the page keys by a page.
        activeFocusOnTab: contentHeight > height
        Keys.onUpPressed: scrollBy(-controller.textSize * 1.5)
        Keys.onDownPressed: scrollBy(controller.textSize * 1.5)
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown) {
                scrollBy((event.key === Qt.Key_PageUp ? -0.9 : 0.9) * height)
                event.accepted = true
            }
        }
        function scrollBy(distance) {
            contentY = Math.max(0, Math.min(contentHeight - height, contentY + distance))
        }
        FocusRing {
            // Drawn over the visible part, not the whole content.
            parent: flick
            spread: -2
            shown: flick.activeFocus
        }

        // Laid out in its own units and drawn at the profile's scale.
        Column {
            id: body
            width: flick.width / controller.itemScaler
            scale: controller.itemScaler
            transformOrigin: Item.TopLeft
            spacing: 10

            InfoText {
                id: heading
                objectName: "heading"
                width: parent.width
                text: controller.siteName
                wrapMode: Text.Wrap
                font.family: Style.lottaScript
                font.pixelSize: controller.headingSize
                color: "#6b4324"
            }
            Rectangle { width: parent.width; height: 1.5; color: Style.separatorColor; opacity: 0.4 }

            InfoText {
                objectName: "locationCaption"
                text: qsTr("Location")
                font.family: Style.myriadPro
                font.pixelSize: controller.captionSize
                font.bold: true
                font.capitalization: Font.AllUppercase
                font.letterSpacing: 1
                color: Style.accentColor
            }
            InfoText {
                id: locationTxt
                objectName: "locationTxt"
                width: parent.width
                text: controller.location
                wrapMode: Text.Wrap
                font.family: Style.myriadPro
                font.pixelSize: controller.textSize
                color: Style.textColor
            }
            InfoText {
                objectName: "descriptionCaption"
                topPadding: 14
                text: qsTr("Description")
                font.family: Style.myriadPro
                font.pixelSize: controller.captionSize
                font.bold: true
                font.capitalization: Font.AllUppercase
                font.letterSpacing: 1
                color: Style.accentColor
            }
            InfoText {
                id: descriptionTxt
                objectName: "descriptionTxt"
                width: parent.width
                text: controller.description
                wrapMode: Text.Wrap
                lineHeight: 1.15
                font.family: Style.myriadPro
                font.pixelSize: controller.textSize
                color: Style.textColor
            }
        }
    }
}
