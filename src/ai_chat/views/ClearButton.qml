import QtQuick
import Xingyu.Components
import Xingyu.AiChat

// Clears the conversation (with its dialog); grey and inactive while there is nothing to clear.
Item {
    property int size: 20
    width: size + 10
    height: size + 10
    Icon {
        anchors.centerIn: parent
        name: Icons.clear
        size: parent.size
        color: ChatPage.clearEnabled ? "#333333" : Theme.grey
    }
    TapHandler {
        enabled: ChatPage.clearEnabled
        onTapped: ChatPage.showClearDialog()
    }
}
