pragma ComponentBehavior: Bound
import QtQuick
import Xingyu.Components
import Xingyu.Word

// The phone's bottom bar: "智能对话" and "我的".
Rectangle {
    id: root
    property int currentIndex: 0
    signal picked(int index)
    height: 56
    color: "white"

    readonly property var entries: [
        { label: "智能对话", icon: Icons.chat },
        { label: "我的", icon: Icons.person }
    ]
    Rectangle { width: parent.width; height: 1; color: Theme.divider }
    Row {
        anchors.fill: parent
        Repeater {
            model: root.entries
            ActionArea {
                id: tab
                required property var modelData
                required property int index
                objectName: "bottomTab" + index
                width: root.width / root.entries.length
                height: root.height
                label: modelData.label
                showTip: false
                Accessible.role: Accessible.PageTab
                Accessible.selected: index === root.currentIndex
                onClicked: root.picked(tab.index)
                Column {
                    anchors.centerIn: parent
                    spacing: 2
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: tab.modelData.icon
                        size: 24
                        color: tab.index === root.currentIndex ? Theme.primary : Theme.grey
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tab.modelData.label
                        color: tab.index === root.currentIndex ? Theme.primary : Theme.grey
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}
