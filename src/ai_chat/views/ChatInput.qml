import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// The input bar: a rounded box with the text field (1 to 10 lines) and the send icon. On desktops
// Enter sends and Ctrl+Enter starts a new line.
Rectangle {
    id: root
    signal focused()
    readonly property int lineHeight: 20
    height: Math.min(Math.max(field.implicitHeight, lineHeight), lineHeight * 10) + 20
    radius: 12
    color: "white"
    border.width: field.activeFocus ? 1 : 0
    border.color: Theme.primary

    function sendNow() {
        if (ChatPage.send(field.text))
            field.text = ""
    }

    ScrollView {
        id: scroll
        anchors.left: parent.left
        anchors.right: sendIcon.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 10
        TextArea {
            id: field
            objectName: "chatInput"
            placeholderText: ChatPage.inputHint
            placeholderTextColor: Theme.grey
            wrapMode: TextArea.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 13
            background: null
            padding: 0
            onActiveFocusChanged: if (activeFocus) focusDelay.restart()
            Keys.onPressed: function (event) {
                if (!Platform.isDesk || (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter))
                    return
                event.accepted = true
                if (event.modifiers & Qt.ControlModifier) {
                    field.insert(field.cursorPosition, "\n")
                    return
                }
                if (ChatPage.enterPressed(field.text))
                    clearDelay.restart()
            }
        }
    }
    Timer { id: focusDelay; interval: 500; onTriggered: root.focused() }
    Timer { id: clearDelay; interval: 100; onTriggered: field.text = "" }

    Item {
        id: sendIcon
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 46
        height: 46
        Spinner {
            anchors.centerIn: parent
            visible: ChatPage.busy
            size: 20
            color: Theme.primary
        }
        Icon {
            anchors.centerIn: parent
            visible: !ChatPage.busy
            name: Icons.send
            size: 30
            rotation: -45
            color: hover.hovered ? Theme.primary : Theme.grey
        }
        HoverHandler { id: hover; enabled: !ChatPage.busy }
        TapHandler {
            objectName: "sendTap"
            enabled: !ChatPage.busy
            onTapped: root.sendNow()
        }
    }
}
