import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat
import Xingyu.Upgrade
import Xingyu.Word

// The phone home: chat and user pages over the bottom bar (in select mode the picture button).
Item {
    id: root
    property int currentIndex: 0
    // The shell is built once per login: the update, announcement, usable-version and guide checks.
    Component.onCompleted: Upgrade.shellShown()

    // Ctrl+F: the find bar while the chat page shows; elsewhere the history search.
    signal findRequested()
    onFindRequested: {
        if (currentIndex === 0)
            chat.chatPage.openFind()
        else
            focusHistorySearch()
    }
    function command(name) {
        if (name === "settings")
            return Navigator.push(Qt.resolvedUrl("../AiChat/OpenAiSettingPage.qml"))
        if (name === "copyAnswer")
            return ChatPage.copyLastAnswer()
        if (name === "find")
            return findRequested()
        if (name === "searchHistory")
            return focusHistorySearch()
        currentIndex = 0
        if (name === "new" && ChatPage.clearEnabled)
            ChatPage.showClearDialog()
        else if (name === "help")
            chat.popMenu.openHelp()
    }
    // The history page, its search field taking the keyboard.
    function focusHistorySearch() {
        Navigator.push(Qt.resolvedUrl("../AiChat/ChatHistory.qml"), "right2left", -1, { searchOnOpen: true })
    }
    // A search result in the working session: the chat page, at that message.
    Connections {
        target: HistorySearch
        function onChatMessageRequested(id, generateId, createAt) {
            root.currentIndex = 0
            chat.chatPage.showMessage(id, generateId, createAt)
        }
    }
    function tour(step) {
        chat.statusWidget.closePopups()
        chat.popMenu.closeAll()
        chat.chatPage.closeMenus()
        if (step === "status-picker")
            chat.statusWidget.openPicker()
        else if (step === "key-popup")
            chat.statusWidget.openKeyPopup()
        else if (step === "user")
            currentIndex = 1
        else if (step === "help")
            chat.popMenu.openHelp()
        else if (step === "chat-spell-card")
            chat.chatPage.showRow(ChatMessages.rowCount() - 2)
        else if (step === "item-menu")
            chat.chatPage.openLastMenu()
        else if (step === "settings")
            Navigator.push(Qt.resolvedUrl("../AiChat/OpenAiSettingPage.qml"))
        else if (step === "settings-invalid")
            (ApplicationWindow.window as Main).currentPage().tourSubmit("1.5")
        else if (step === "key-page") {
            Navigator.pop()
            Navigator.push(Qt.resolvedUrl("../AiChat/OpenAiKeySettingPage.qml"))
        }
    }

    Item {
        anchors.top: parent.top
        anchors.bottom: ChatPage.selectMode ? pictureButton.top : bottomBar.top
        width: parent.width
        MobileChatHome {
            id: chat
            anchors.fill: parent
            visible: root.currentIndex === 0
        }
        UserPage {
            anchors.fill: parent
            visible: root.currentIndex === 1
        }
    }
    PictureGenButton {
        id: pictureButton
        visible: ChatPage.selectMode
        anchors.bottom: parent.bottom
        width: parent.width
    }
    AppBottomBar {
        id: bottomBar
        visible: !ChatPage.selectMode
        anchors.bottom: parent.bottom
        width: parent.width
        currentIndex: root.currentIndex
        onPicked: function (index) { root.currentIndex = index }
    }
}
