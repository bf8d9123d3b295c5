pragma ComponentBehavior: Bound
import QtQuick
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.Word

// The desktop's left bar: avatar, then "对话", "设置", "我的".
DragToMoveWrapper {
    id: root
    property int currentIndex: 0
    signal picked(int index)
    width: 60

    readonly property var entries: [
        { label: "对话", icon: Icons.chat },
        { label: "设置", icon: Icons.settings, shortcut: "Ctrl+," },
        { label: "我的", icon: Icons.person }
    ]

    Rectangle {
        anchors.fill: parent
        color: Theme.leftBar
    }
    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 15
        spacing: 15
        AuthUserAvatar {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 44
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            Repeater {
                model: root.entries
                LeftNavigationBarItemWidget {
                    required property var modelData
                    required property int index
                    objectName: "leftBarItem" + index
                    label: modelData.label
                    glyph: modelData.icon
                    shortcutText: modelData.shortcut || ""
                    current: index === root.currentIndex
                    onPicked: root.picked(index)
                }
            }
        }
    }
}
