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

    Row {
        anchors.fill: parent
        Repeater {
            model: bar.tabs
            delegate: Item {
                id: tab
                objectName: "tab" + index
                required property int index
                required property var modelData
                readonly property bool selected: bar.currentIndex === index
                width: bar.width / bar.tabs.length
                height: bar.height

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
                    y: 4 * bar.unit
                    width: 36 * bar.unit
                    height: width
                    radius: width / 2
                    color: Style.lightTextColor
                    opacity: tab.selected ? 1 : 0.72
                    border.color: tab.selected ? Style.barHighlightColor : Qt.rgba(0, 0, 0, 0.3)
                    border.width: tab.selected ? 2.5 * bar.unit : 1
                }
                Image {
                    id: icon
                    anchors.centerIn: disc
                    width: 27 * bar.unit
                    height: width
                    source: tab.modelData.icon
                    sourceSize: Qt.size(64, 64)
                    smooth: true
                    mipmap: true
                    opacity: tab.selected ? 1 : 0.8
                }
                Text {
                    anchors { horizontalCenter: parent.horizontalCenter; top: disc.bottom; topMargin: 1 * bar.unit }
                    text: tab.modelData.label
                    font.family: Style.myriadPro
                    font.pixelSize: Math.round(12 * bar.unit)
                    color: tab.selected ? Style.lightTextColor : Qt.darker(Style.lightTextColor, 1.35)
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    onClicked: bar.tabClicked(tab.index)
                }
                Accessible.role: Accessible.PageTab
                Accessible.name: tab.modelData.label
            }
        }
    }
}
