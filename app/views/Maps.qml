import QtQuick
import QtQuick.Controls
import Tarvelo

// A country's map picture from the installed maps folder, zoomed with a pinch (or the mouse
// wheel) and moved with a drag. The gestures are on while the picture is shown and the screen
// is active; a country without a usable map shows a notice instead. The country's sites with a
// position on the picture carry a pin that opens their latest information.
Item {
    id: maps
    objectName: "Maps"

    // The Countries record this screen was opened with.
    property var record
    property Item navigationContent: BackButton {
        objectName: "backButton"
        height: Math.max(28, 44 * maps.boardScale)
        font.pixelSize: Math.max(13, 22 * maps.boardScale)
        onClicked: maps.StackView.view.pop()
    }
    readonly property alias controller: controller
    readonly property alias mapImage: mapImage
    readonly property alias errorTxt: errorTxt
    readonly property alias mapArea: mapArea
    readonly property alias pinchHandler: pinch
    readonly property alias dragHandler: drag
    readonly property alias pins: pins
    // The same board scale as the screens drawn over the art pieces.
    readonly property real boardScale: width / 640

    function screenActivated() { controller.screenActivated() }
    function screenDeactivated() { controller.screenDeactivated() }
    StackView.onActivated: screenActivated()
    StackView.onDeactivated: screenDeactivated()

    MapsController {
        id: controller
        record: maps.record
        screenWidth: mapArea.width
        screenHeight: mapArea.height
        onGestureInputRequested: App.inputMode = "gesture"
        onSiteChosen: (site) => maps.StackView.view.push(Qt.resolvedUrl("LatestInfo.qml"), { record: site })
    }

    // The title board of the other screens (taken from an art piece without texts), with its
    // leafy twig, down to where the art's paper panel would begin.
    Item {
        id: board
        z: 1
        width: parent.width
        height: 134 * maps.boardScale
        clip: true
        Image {
            width: board.width
            height: 960 * maps.boardScale
            Accessible.ignored: true
            source: "../assets/Tarvelo_Extra_Info.svg"
            sourceSize.width: Math.ceil(width)
            sourceSize.height: Math.ceil(height)
            smooth: true
        }
        NavigationSlot {
            objectName: "navigationSlot"
            x: 24 * maps.boardScale
            y: 56 * maps.boardScale - height / 2
            content: maps.navigationContent
        }
    }

    // The screen's map area (W x H of the zoom rule). The gestures act anywhere in it, so a
    // picture moved off the screen can always be brought back.
    Rectangle {
        id: mapArea
        objectName: "mapArea"
        y: 134 * maps.boardScale
        width: parent.width
        height: parent.height - y
        color: "#b4d8e8"
        clip: true

        // One zoom or pan step of the keyboard and of a screen reader's actions. Scrolling
        // left shows more of what lies to the left, so the picture moves right.
        function zoomIn() { controller.zoom(1.25, 1.25) }
        function zoomOut() { controller.zoom(0.8, 0.8) }
        function scrollBy(columns, rows) {
            const step = 40 * maps.boardScale
            controller.pan(-columns * step, -rows * step)
        }

        // The keyboard zooms with + and - and moves the picture with the arrows, while the
        // gestures are on; a screen reader does the same through the increase, decrease and
        // scroll actions.
        activeFocusOnTab: controller.gesturesAttached
        Accessible.role: Accessible.Pane
        Accessible.name: qsTr("Map area")
        Accessible.description: qsTr("Plus and minus zoom, the arrow keys move the map")
        Accessible.onIncreaseAction: mapArea.zoomIn()
        Accessible.onDecreaseAction: mapArea.zoomOut()
        Accessible.onScrollLeftAction: mapArea.scrollBy(-1, 0)
        Accessible.onScrollRightAction: mapArea.scrollBy(1, 0)
        Accessible.onScrollUpAction: mapArea.scrollBy(0, -1)
        Accessible.onScrollDownAction: mapArea.scrollBy(0, 1)
        Keys.enabled: controller.gesturesAttached
        Keys.onPressed: (event) => {
            switch (event.key) {
            case Qt.Key_Plus:
            case Qt.Key_Equal:
                mapArea.zoomIn()
                break
            case Qt.Key_Minus:
                mapArea.zoomOut()
                break
            case Qt.Key_Left:
                mapArea.scrollBy(-1, 0)
                break
            case Qt.Key_Right:
                mapArea.scrollBy(1, 0)
                break
            case Qt.Key_Up:
                mapArea.scrollBy(0, -1)
                break
            case Qt.Key_Down:
                mapArea.scrollBy(0, 1)
                break
            default:
                return
            }
            event.accepted = true
        }
        FocusRing { spread: -3 }

        Image {
            id: mapImage
            objectName: "MapImage"
            visible: controller.imageVisible
            x: controller.imageX
            y: controller.imageY
            width: controller.imageWidth
            height: controller.imageHeight
            transform: Scale {
                xScale: controller.imageScaleX
                yScale: controller.imageScaleY
            }
            source: controller.mapURL
            Accessible.role: Accessible.Graphic
            Accessible.name: qsTr("Map of %1").arg(controller.countryName)
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            smooth: true
            mipmap: true
            onStatusChanged: {
                if (status === Image.Ready)
                    controller.pictureLoaded()
                else if (status === Image.Error)
                    controller.pictureFailed()
            }
        }

        // Outside the zoomed picture, over it.
        MapPinLayer {
            id: pins
            objectName: "mapPins"
            anchors.fill: parent
            controller: maps.controller
            pinSize: Math.max(36, 48 * maps.boardScale)
            labelSize: Math.max(13, 22 * maps.boardScale)
        }

        BusyIndicator {
            objectName: "mapBusy"
            anchors.centerIn: parent
            running: controller.loading
            visible: running
            Accessible.name: qsTr("Loading")
        }

        InfoText {
            id: errorTxt
            objectName: "ErrorTxt"
            visible: controller.noticeVisible
            anchors.centerIn: parent
            width: parent.width * 0.8
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: controller.noticeText
            font.family: Style.myriadPro
            font.pixelSize: Math.max(15, 30 * maps.boardScale)
            color: "#1f3f52"
        }

        PinchHandler {
            id: pinch
            objectName: "pinchHandler"
            target: null
            enabled: controller.gesturesAttached
            property real lastScale: 1
            onActiveChanged: lastScale = 1
            onUpdated: {
                if (!active || lastScale === 0)
                    return
                const factor = activeScale / lastScale
                lastScale = activeScale
                controller.zoom(factor, factor)
            }
        }
        DragHandler {
            id: drag
            objectName: "dragHandler"
            target: null
            enabled: controller.gesturesAttached
            maximumPointCount: 1
            property vector2d last: Qt.vector2d(0, 0)
            onActiveChanged: last = Qt.vector2d(0, 0)
            onTranslationChanged: {
                if (!active)
                    return
                controller.pan(translation.x - last.x, translation.y - last.y)
                last = translation
            }
        }
        WheelHandler {
            objectName: "wheelHandler"
            target: null
            enabled: controller.gesturesAttached
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: (event) => {
                const factor = Math.pow(2, event.angleDelta.y / 720)
                controller.zoom(factor, factor)
            }
        }
    }
}
