import QtQuick
import Xingyu.Components

// The chat page's questions to the user, shown once for the whole window: the clear dialog and
// the save-conversation title.
Item {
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
        target: ChatPage
        function onClearDialogRequested(title, text) {
            clearDialog.title = title
            clearDialog.content = text
            clearDialog.open()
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
