import QtQuick
import Xingyu.AiChat

// The chat page in the desktop shell.
AiChatPage {
    selectMode: ChatPage.selectMode
}
