import QtQuick
import Xingyu.AiChat
import Xingyu.Authentication
import Xingyu.Word

// The chat page in the desktop shell.
AiChatPage {
    id: pageRoot
    AnalyticsPage { page: AuthBloc.loggedIn ? "chatpage_online" : "chatpage_offline"; active: pageRoot.visible }
    selectMode: ChatPage.selectMode
}
