import QtQuick
import QtQuick.Controls

// A button that a screen reader and a keyboard can press like a tap: the accessibility press
// action and Return or Enter emit clicked() (Space already does), and a focus ring shows while
// it has the keyboard focus. Restyle it as any Button (contentItem, background).
Button {
    id: control
    activeFocusOnTab: true
    Accessible.name: text
    Accessible.onPressAction: control.clicked()
    // A held key presses once: Return held in a form's last field, which hands the focus on
    // to the form's add button, does not send the form.
    Keys.onReturnPressed: (event) => { if (!event.isAutoRepeat) control.clicked() }
    Keys.onEnterPressed: (event) => { if (!event.isAutoRepeat) control.clicked() }

    FocusRing {
        shown: control.visualFocus
        radius: Math.min(control.height / 2, 10)
    }
}
