import QtQuick
import Tarvelo

// The pins of the Maps screen over the zoomed and panned picture. Each sits on its pixel of
// the picture wherever zoom and pan put it and keeps its size on the screen, because the layer
// itself is not scaled. Pins moved off the layer are hidden, so neither Tab nor a screen
// reader reaches what cannot be seen.
Item {
    id: layer
    property MapsController controller: null
    property real pinSize: 36
    property real labelSize: 14
    readonly property alias repeater: pins

    Repeater {
        id: pins
        model: layer.controller ? layer.controller.pins : null
        delegate: MapPin {
            id: pin
            required property int index
            required property string site
            required property real pictureX
            required property real pictureY
            // The layer is the Repeater's parent.
            readonly property MapPinLayer pinLayer: parent as MapPinLayer
            readonly property MapsController mapsController: pin.pinLayer ? pin.pinLayer.controller : null
            objectName: "mapPin"
            label: pin.site
            labelSize: pin.pinLayer ? pin.pinLayer.labelSize : 14
            width: pin.pinLayer ? pin.pinLayer.pinSize : 0
            height: pin.width
            x: pin.mapsController ? pin.mapsController.pictureLeft + pin.mapsController.pictureScaleX * pin.pictureX - pin.width / 2 : 0
            y: pin.mapsController ? pin.mapsController.pictureTop + pin.mapsController.pictureScaleY * pin.pictureY - pin.height / 2 : 0
            visible: pin.mapsController !== null && pin.mapsController.imageVisible && pin.x + pin.width > 0 && pin.y + pin.height > 0
                     && pin.x < pin.pinLayer.width && pin.y < pin.pinLayer.height
            onChosen: {
                if (pin.mapsController)
                    pin.mapsController.choosePin(pin.index)
            }
        }
    }
}
