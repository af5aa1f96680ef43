import QtQuick

// A screen's full-screen art piece as its backdrop, fitted to the screen's width. The title
// board at the top and the lakeside strip at the foot keep their proportions; only the calm
// paper panel between them stretches to the screen's height, so no screen shape crops the
// board, the panel or the foot. Screens place their controls through px()/py(), which map
// design units of the drawing to the backdrop's own.
Item {
    id: backdrop
    Accessible.ignored: true
    property url source
    property real designWidth: 640
    property real designHeight: 960
    // Rows of the drawing kept unstretched: above headBottom and below footTop.
    property real headBottom: 152
    property real footTop: 840

    readonly property real artScale: width / designWidth
    readonly property real headHeight: headBottom * artScale
    readonly property real footHeight: (designHeight - footTop) * artScale
    readonly property real middleHeight: Math.max(0, height - headHeight - footHeight)
    readonly property real middleScale: middleHeight / (footTop - headBottom)
    readonly property int status: head.status
    // All three slices share one picture of the art at the screen's width, drawn off the UI
    // thread and kept in the image cache: a screen pushed again finds it ready.
    readonly property int rasterWidth: Math.ceil(width)
    readonly property int rasterHeight: Math.ceil(designHeight * artScale)

    function px(designX) { return designX * artScale }
    function py(designY) {
        if (designY <= headBottom)
            return designY * artScale
        if (designY >= footTop)
            return height - (designHeight - designY) * artScale
        return headHeight + (designY - headBottom) * middleScale
    }

    // The art's content panel (x 16 to 624, y 134 to 834).
    readonly property real panelLeft: px(16)
    readonly property real panelRight: px(624)
    readonly property real panelTop: py(134)
    readonly property real panelBottom: py(834)

    // The stretched middle reaches a pixel under its neighbours, which are drawn over it, so
    // no seam shows where the slices meet at fractional positions.
    Item {
        y: backdrop.headHeight - 1
        width: parent.width
        height: backdrop.middleHeight + 2
        clip: true
        Image {
            y: 1 - backdrop.headBottom * backdrop.middleScale
            width: backdrop.width
            height: backdrop.designHeight * backdrop.middleScale
            source: backdrop.source
            sourceSize.width: backdrop.rasterWidth
            sourceSize.height: backdrop.rasterHeight
            asynchronous: true
            smooth: true
        }
    }
    Item {
        width: parent.width
        height: backdrop.headHeight
        clip: true
        Image {
            id: head
            width: backdrop.width
            height: backdrop.designHeight * backdrop.artScale
            source: backdrop.source
            sourceSize.width: backdrop.rasterWidth
            sourceSize.height: backdrop.rasterHeight
            asynchronous: true
            smooth: true
        }
    }
    Item {
        y: backdrop.height - backdrop.footHeight
        width: parent.width
        height: backdrop.footHeight
        clip: true
        Image {
            y: -backdrop.footTop * backdrop.artScale
            width: backdrop.width
            height: backdrop.designHeight * backdrop.artScale
            source: backdrop.source
            sourceSize.width: backdrop.rasterWidth
            sourceSize.height: backdrop.rasterHeight
            asynchronous: true
            smooth: true
        }
    }
}
