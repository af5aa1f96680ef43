import QtQuick

// The Store screen's list, carrying what its header, rows and footer read of the screen (they
// are components of their own and reach it through the list).
ListView {
    property real itemScale: 1
    property string paragraphStyle
    // A row's kind was tapped or pressed.
    signal kindTapped(int index, string kind)
}
