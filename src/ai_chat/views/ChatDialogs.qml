import QtCore
import QtQuick
import QtQuick.Dialogs
import Xingyu.Components
import Xingyu.AiChat

// The chat page's questions to the user, shown once for the whole window: the clear dialog and
// the save-conversation title.
Item {
    // The screen tour answers the title and folder questions as a user would.
    function tourAnswerTitle(text) {
        const confirm = titleDialog.confirmTask
        confirm(text)
    }
    function tourAnswerFolder(path) {
        folderDialog.answered = true
        folderDialog.close()
        ChatPage.answerFolder(path)
    }

    MessageDialog {
        id: clearDialog
        confirmLabel: "清空"
        confirmTask: function () {
            clearDialog.close()
            ChatPage.clearConversation()
        }
        otherText: "保存"
        otherTask: function () {
            clearDialog.close()
            ChatPage.saveSession()
        }
    }
    MessageDialog {
        id: appDialog
        property bool answered: false
        confirmLabel: "清空"
        confirmTask: function () {
            appDialog.answered = true
            appDialog.close()
            ChatPage.answerAppChoice("clear")
        }
        otherText: "保存消息"
        otherTask: function () {
            appDialog.answered = true
            appDialog.close()
            ChatPage.answerAppChoice("save")
        }
        onClosed: if (!answered) ChatPage.answerAppChoice("cancel")
    }
    MessageInputDialog {
        id: titleDialog
        property bool answered: false
        confirmTask: function (text) {
            answered = true
            titleDialog.close()
            ChatPage.answerSaveTitle(text)
        }
        onCancelled: if (!answered) ChatPage.dismissSaveTitle()
    }
    Connections {
        target: SpellActions
        function onEditRequested(generateId, text) {
            Navigator.push(Qt.resolvedUrl("../Components/CodeEditor.qml"), "right2left", -1, {
                text: text,
                onResult: function (edited) { SpellActions.applyEdit(generateId, edited) }
            })
        }
    }
    FolderDialog {
        id: folderDialog
        property bool answered: false
        // The user's documents, not the folder the app was started in.
        currentFolder: StandardPaths.standardLocations(StandardPaths.DocumentsLocation)[0]
        onAccepted: {
            answered = true
            ChatPage.answerFolder(decodeURIComponent(String(selectedFolder).replace(/^file:\/\//, "")))
        }
        onRejected: if (!answered) ChatPage.dismissFolder()
    }
    Connections {
        target: ChatPage
        function onFolderRequested(title) {
            folderDialog.title = title
            folderDialog.answered = false
            folderDialog.open()
        }
        function onClearDialogRequested(title, text) {
            clearDialog.title = title
            clearDialog.content = text
            clearDialog.open()
        }
        function onAppChoiceRequested(title, text) {
            appDialog.title = title
            appDialog.content = text
            appDialog.answered = false
            appDialog.open()
        }
        function onSaveTitleRequested(title, message, initialText, hint) {
            titleDialog.title = title
            titleDialog.message = message
            titleDialog.hint = hint
            titleDialog.answered = false
            titleDialog.openWith(initialText)
        }
    }
}
