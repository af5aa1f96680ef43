import QtQuick

// A text that carries information: a screen reader reads it (Qt exposes a Text only when it
// sets an accessibility property). Decorative captions stay plain Texts.
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
