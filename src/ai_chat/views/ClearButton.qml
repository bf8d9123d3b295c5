import QtQuick
import Xingyu.Components
import Xingyu.AiChat

// Clears the conversation (with its dialog); grey and inactive while there is nothing to clear.
ActionArea {
    id: root
    property int size: 20
    objectName: "clearButton"
    width: size + 10
    height: size + 10
    label: "新对话"
    tip: "清空对话"
    shortcutText: "Ctrl+N"
    enabled: ChatPage.clearEnabled
    onClicked: ChatPage.showClearDialog()
    Icon {
        anchors.centerIn: parent
        name: Icons.clear
        size: root.size
        color: ChatPage.clearEnabled ? "#333333" : Theme.grey
    }
}
