import QtQuick
import QtQuick.Templates as T

// What the three add-site button skins share: four states in the order "disabled", "down",
// "over", "up", starting in "disabled", each showing exactly one picture. The disabled
// state shows the pressed picture, not a dimmed one. Nothing else is drawn: no label, no
// background. The host button's platform state selects the skin's state.
Item {
    id: skin
    // The skinned button.
    property T.AbstractButton hostComponent: null
    property url normalPicture
    property url pressedPicture

    implicitWidth: 137.985
    implicitHeight: 59.7119

    // The host's state as the platform names it.
    readonly property string hostState: !hostComponent || !hostComponent.enabled ? "disabled"
                                        : hostComponent.down ? "down"
                                        : hostComponent.hovered ? "over" : "up"

    state: "disabled"
    onHostStateChanged: state = hostState
    Component.onCompleted: state = hostState

    states: [
        State { name: "disabled"; PropertyChanges { target: pressedImage; visible: true } },
        State { name: "down"; PropertyChanges { target: pressedImage; visible: true } },
        State { name: "over"; PropertyChanges { target: normalImage; visible: true } },
        State { name: "up"; PropertyChanges { target: normalImage; visible: true } }
    ]

    Image {
        id: normalImage
        objectName: "normalPicture"
        anchors.fill: parent
        visible: false
        source: skin.normalPicture
        sourceSize.width: Math.ceil(width * 2)
        sourceSize.height: Math.ceil(height * 2)
        asynchronous: true
        smooth: true
    }
    Image {
        id: pressedImage
        objectName: "pressedPicture"
        anchors.fill: parent
        visible: false
        source: skin.pressedPicture
        sourceSize.width: Math.ceil(width * 2)
        sourceSize.height: Math.ceil(height * 2)
        asynchronous: true
        smooth: true
    }
}
