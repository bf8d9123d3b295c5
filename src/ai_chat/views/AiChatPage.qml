import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat

// The chat page: the conversation of the working session, the mode switches over its bottom right
// corner and the input bar under it (hidden in select mode).
Rectangle {
    id: root
    property bool selectMode: false
    color: Theme.scaffold

    // The item menu of the newest message, as a right-click would open it.
    function openLastMenu() {
        content.openMenuAt(content.count - 1)
    }
    // A row at the top of the view.
    function showRow(row) {
        content.positionViewAtIndex(row, ListView.Beginning)
    }
    // A stored message (a search result of the working session): scrolled to and lit.
    function showMessage(id, generateId, createAt) {
        content.showMessage(ChatMessages.rowOf(id, generateId, createAt))
    }
    function closeMenus() {
        content.itemMenu.close()
    }
    // Ctrl+F: the find bar over the conversation.
    function openFind() {
        findBar.open()
    }

    FindBar {
        id: findBar
        objectName: "chatFindBar"
        width: parent.width
        model: ChatMessages
        list: content
        onScrolled: content.updateAtBottom()
    }

    ChatContentPage {
        id: content
        anchors.top: findBar.bottom
        find: findBar.find
        anchors.bottom: input.visible ? input.top : parent.bottom
        width: parent.width
        selectMode: root.selectMode
        coveredBottom: switchRow.visible ? switchRow.height + switchRow.anchors.bottomMargin : 0
    }

    // On phones a tap on the conversation puts the keyboard away. The handler sits over the list
    // without taking the press, so the list still scrolls and its items still react.
    Item {
        anchors.fill: content
        TapHandler {
            enabled: !Platform.isDesk
            onTapped: input.dropFocus()
        }
    }

    // The four switches, right-aligned above the input bar.
    Row {
        id: switchRow
        anchors.right: parent.right
        anchors.rightMargin: Platform.isDesk ? 24 : 12
        anchors.bottom: content.bottom
        anchors.bottomMargin: 6
        spacing: 6
        visible: !root.selectMode
        Repeater {
            model: ChatPage.switches
            ActionArea {
                id: chip
                required property var modelData
                objectName: "switch-" + modelData.name
                visible: modelData.visible
                height: 24
                width: chipText.implicitWidth + 16
                ringRadius: 12
                label: modelData.label
                checkable: false
                checked: modelData.on
                Accessible.role: Accessible.CheckBox
                Accessible.checkable: true
                Accessible.checked: modelData.on
                onClicked: ChatPage.toggle(chip.modelData.name)
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: chip.modelData.on ? Theme.primary : "#E3E6EA"
                }
                MarkedText {
                    id: chipText
                    anchors.centerIn: parent
                    text: chip.modelData.label
                    color: chip.modelData.on ? "white" : "#555555"
                    pixelSize: Platform.isDesk ? 12 : 10
                }
            }
        }
    }

    ChatInput {
        id: input
        visible: !root.selectMode
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Platform.isDesk ? 24 : 10
        anchors.rightMargin: Platform.isDesk ? 24 : 10
        anchors.bottomMargin: 12
        onFocused: content.jumpToEnd()
    }

    // A screen reader hears each answer once it has come in full (or was stopped).
    Announcement {
        id: answerSaid
        objectName: "answerAnnouncement"
    }
    Connections {
        target: ChatPage
        property bool wasBusy: false
        function onChanged() {
            if (wasBusy && !ChatPage.busy && ChatPage.lastAnswer() !== "")
                answerSaid.say("新的回答：" + ChatPage.lastAnswer())
            wasBusy = ChatPage.busy
        }
    }
}
