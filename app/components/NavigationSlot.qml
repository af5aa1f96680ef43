import QtQuick

// Shows a screen's navigation area (its `navigationContent`) on the screen's title board.
// The content may be null, one control, or a container whose children are the controls; the
// shell may swap it for the shared back button, which is handed back untouched when it goes.
Item {
    id: slot
    property Item content: null

    width: childrenRect.width
    height: childrenRect.height

    property Item _shown: null

    function _show(item) {
        if (_shown && _shown !== item && _shown.parent === slot)
            _shown.parent = null
        _shown = item
        if (item) {
            item.parent = slot
            item.x = 0
            item.y = 0
            item.visible = true
        }
    }
    onContentChanged: _show(content)
    Component.onCompleted: _show(content)
    Component.onDestruction: {
        if (_shown && _shown.parent === slot)
            _shown.parent = null
    }
}
