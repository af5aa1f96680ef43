import QtQuick
import Tarvelo

// The tab bar: one button per tab with its icon and label, on a dark wooden strip.
Rectangle {
    id: bar
    property int currentIndex: 0
    signal tabClicked(int index)

    readonly property var tabs: [
        { label: qsTr("About"), icon: "../assets/icons/about-64.png" },
        { label: qsTr("Countries"), icon: "../assets/icons/countries-64.png" },
        { label: qsTr("Store"), icon: "../assets/icons/store-64.png" },
        { label: qsTr("Settings"), icon: "../assets/icons/settings-64.png" }
    ]
    readonly property real unit: Math.max(0.8, Math.min(1.6, width / 400))

    implicitHeight: Math.round(58 * unit)
    gradient: Gradient {
        GradientStop { position: 0.0; color: Qt.lighter(Style.barColor, 1.35) }
        GradientStop { position: 1.0; color: Style.barColor }
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: Qt.lighter(Style.barColor, 2.0)
    }

    // The arrows move the keyboard focus along the tabs, round from the last to the first.
    function focusTab(index) {
        const tab = tabRepeater.itemAt((index + tabs.length) % tabs.length)
        if (tab)
            tab.forceActiveFocus(Qt.TabFocusReason)
    }

    Row {
        anchors.fill: parent
        Repeater {
            id: tabRepeater
            model: bar.tabs
            delegate: Item {
                id: tab
                objectName: "tab" + index
                required property int index
                required property var modelData
                // The bar holds the strip that holds the tabs.
                readonly property TabBarRow bar: parent ? parent.parent as TabBarRow : null
                readonly property bool selected: tab.bar !== null && tab.bar.currentIndex === index
                readonly property real unit: tab.bar ? tab.bar.unit : 1
                width: tab.bar ? tab.bar.width / tab.bar.tabs.length : 0
                height: tab.bar ? tab.bar.height : 0

                Rectangle {
                    anchors { fill: parent; margins: 3 }
                    radius: 8
                    color: Style.barHighlightColor
                    opacity: tab.selected ? 0.22 : (area.pressed ? 0.12 : 0)
                }
                // A paper-coloured disc behind the icon keeps the green drawings legible on the wood.
                Rectangle {
                    id: disc
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 4 * tab.unit
                    width: 36 * tab.unit
                    height: width
                    radius: width / 2
                    color: Style.lightTextColor
                    opacity: tab.selected ? 1 : 0.72
                    border.color: tab.selected ? Style.barHighlightColor : Qt.rgba(0, 0, 0, 0.3)
                    border.width: tab.selected ? 2.5 * tab.unit : 1
                }
                Image {
                    id: icon
                    anchors.centerIn: disc
                    width: 27 * tab.unit
                    height: width
                    source: tab.modelData.icon
                    sourceSize.width: 64
                    sourceSize.height: 64
                    smooth: true
                    mipmap: true
                    opacity: tab.selected ? 1 : 0.8
                }
                // The tab's name is its accessible name; the picture and the label say nothing more.
                Text {
                    anchors { horizontalCenter: parent.horizontalCenter; top: disc.bottom; topMargin: 1 * tab.unit }
                    text: tab.modelData.label
                    font.family: Style.myriadPro
                    font.pixelSize: Math.round(12 * tab.unit)
                    color: tab.selected ? Style.lightTextColor : Qt.darker(Style.lightTextColor, 1.35)
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    onClicked: tab.choose()
                }
                function choose() { tab.bar.tabClicked(tab.index) }

                activeFocusOnTab: true
                Keys.onReturnPressed: tab.choose()
                Keys.onEnterPressed: tab.choose()
                Keys.onSpacePressed: tab.choose()
                Keys.onLeftPressed: tab.bar.focusTab(tab.index - 1)
                Keys.onRightPressed: tab.bar.focusTab(tab.index + 1)
                FocusRing { spread: -2 }

                Accessible.role: Accessible.PageTab
                Accessible.name: tab.modelData.label
                Accessible.selectable: true
                Accessible.selected: tab.selected
                Accessible.onPressAction: tab.choose()
            }
        }
    }
}
