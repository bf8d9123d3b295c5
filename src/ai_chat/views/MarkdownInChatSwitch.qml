import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// "对话中渲染 Markdown": one row with a switch; the row is the setting's one tab stop.
Item {
    id: root
    // The label's distance from the left edge: the phone's card rows keep 16.
    property int inset: 16
    // The row took the keyboard focus: a scrolled page brings it into view.
    signal focusEntered()
    implicitHeight: 52
    Text {
        anchors.left: parent.left
        anchors.leftMargin: root.inset
        anchors.right: toggle.left
        anchors.verticalCenter: parent.verticalCenter
        text: "对话中渲染 Markdown"
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: 15
    }
    ActionArea {
        objectName: "markdownInChatRow"
        anchors.fill: parent
        label: "对话中渲染 Markdown"
        showTip: false
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: ChatPage.markdownInChat
        onClicked: ChatPage.setMarkdownInChat(!ChatPage.markdownInChat)
        onActiveFocusChanged: if (activeFocus) root.focusEntered()
    }
    Switch {
        id: toggle
        objectName: "markdownInChatSwitch"
        focusPolicy: Qt.NoFocus
        anchors.right: parent.right
        anchors.rightMargin: root.inset > 0 ? 8 : -6
        anchors.verticalCenter: parent.verticalCenter
        checked: ChatPage.markdownInChat
        onToggled: {
            ChatPage.setMarkdownInChat(checked)
            checked = Qt.binding(() => ChatPage.markdownInChat)  // a refused write moves it back
        }
    }
}
