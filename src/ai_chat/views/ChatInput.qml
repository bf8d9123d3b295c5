import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// The input bar: a rounded box with the text field (1 to 10 lines) and the send icon. On desktops
// Enter sends and Ctrl+Enter starts a new line. Tab and Shift+Tab leave the field (it never takes a
// tab character), so the keyboard reaches every other control.
Rectangle {
    id: root
    signal focused()
    readonly property alias inputActive: field.activeFocus
    function focusInput() {
        field.forceActiveFocus()
    }
    function dropFocus() {
        if (field.activeFocus)
            root.forceActiveFocus()
    }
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
        // The text wraps, so a horizontal bar is never needed; and a bar that is shown takes the
        // presses on it, which would keep a tap on the lower half of a one-line field from focusing
        // it. The vertical bar only appears once the text outgrows the box.
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical.policy: scroll.contentHeight > scroll.availableHeight ? ScrollBar.AsNeeded
                                                                                 : ScrollBar.AlwaysOff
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
            Accessible.name: "输入问题"
            Accessible.description: ChatPage.inputHint
            onActiveFocusChanged: if (activeFocus) focusDelay.restart()
            Keys.onTabPressed: function (event) {
                field.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            }
            Keys.onBacktabPressed: function (event) {
                field.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            }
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
    // A tap anywhere in the box, also beside or under the one-line field, puts the cursor in it:
    // the field itself is only as high as its text.
    TapHandler {
        onTapped: field.forceActiveFocus()
    }
    Timer { id: focusDelay; interval: 500; onTriggered: root.focused() }
    Timer { id: clearDelay; interval: 100; onTriggered: field.text = "" }

    ActionArea {
        id: sendIcon
        objectName: "sendButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 46
        height: 46
        label: ChatPage.busy ? "正在回答" : "发送"
        enabled: !ChatPage.busy
        onClicked: root.sendNow()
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
            color: sendIcon.hovered ? Theme.primary : Theme.grey
        }
    }
}
