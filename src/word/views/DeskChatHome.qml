import QtQuick
import Xingyu.AiChat
import Xingyu.Word

// The chat page in the desktop shell.
AiChatPage {
    selectMode: ChatPage.selectMode
}
