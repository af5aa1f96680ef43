import QtQuick
import QtQuick.Controls

// A list that a screen reader reads as a list and the keyboard walks: it takes the focus with
// Tab (the focus then sits on its current row), the arrows move its current row (the first
// when it gets the focus), and Return or Enter chooses the current row, as a tap on it would.
// Its rows are ListRows (or list items of their own), which reach it through `ListView.view`
// for the screen's row scale and text size; its scroll indicator is named.
ListView {
    id: list
    // A row was chosen: tapped, pressed through accessibility, or Return on the current row.
    signal chosen(int index)
    // A control inside a row asks the screen to act on the row's entry ("sendAgain", "discard").
    signal rowAction(string action, string key)
    // The screen's item scale factor and row text size, for the rows.
    property real itemScale: 1
    property int rowTextSize: 30

    // An empty list is no stop on the way.
    activeFocusOnTab: count > 0
    keyNavigationEnabled: true
    currentIndex: -1
    Accessible.role: Accessible.List
    onActiveFocusChanged: {
        if (activeFocus && currentIndex < 0 && count > 0)
            currentIndex = 0
    }
    Keys.onReturnPressed: { if (currentIndex >= 0) list.chosen(currentIndex) }
    Keys.onEnterPressed: { if (currentIndex >= 0) list.chosen(currentIndex) }

    ScrollIndicator.vertical: ScrollIndicator {
        Accessible.name: qsTr("Scroll position")
    }
}
