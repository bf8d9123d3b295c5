import QtQuick
import Xingyu.Components
import Xingyu.AiChat
import Xingyu.Word

// The chat page's actions in the top bar: clear, help, share, save; in select mode the count
// with "取消选择" and "生成图片".
Row {
    id: root
    signal helpRequested()
    spacing: 10

    component Action: ActionArea {
        id: action
        property string glyph
        property int size: 18
        property bool active: true
        width: size + 8
        height: 30
        enabled: active
        Icon {
            anchors.centerIn: parent
            name: action.glyph
            size: action.size
            color: action.active ? "#333333" : Theme.grey
        }
    }
    component TextAction: ActionArea {
        id: textAction
        property color tint: Theme.primary
        property bool bold: false
        anchors.verticalCenter: parent.verticalCenter
        width: face.implicitWidth + 4
        height: 24
        label: face.text
        Text {
            id: face
            anchors.centerIn: parent
            text: textAction.text
            color: textAction.tint
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.bold: textAction.bold
        }
    }

    Row {
        visible: !ChatPage.selectMode
        spacing: 10
        Action {
            objectName: "clearAction"
            glyph: Icons.clear
            label: "新对话"
            tip: "清空对话"
            shortcutText: "Ctrl+N"
            active: ChatPage.clearEnabled
            onClicked: ChatPage.showClearDialog()
        }
        Action {
            objectName: "helpAction"
            glyph: Icons.help
            label: "帮助"
            shortcutText: "F1"
            onClicked: root.helpRequested()
        }
        Action {
            objectName: "shareAction"
            glyph: Icons.share
            label: "分享"
            size: 16
            onClicked: ChatPage.shareConversation()
        }
        Action {
            objectName: "saveAction"
            glyph: Icons.save
            label: "保存对话"
            size: 16
            onClicked: ChatPage.saveSession()
        }
    }
    Row {
        visible: ChatPage.selectMode
        spacing: 5
        TextAction {
            objectName: "cancelSelectAction"
            text: "(" + ChatPage.selectedCount + "/20) 取消选择"
            onClicked: ChatPage.cancelSelect()
        }
        TextAction {
            objectName: "makePictureAction"
            text: "生成图片"
            tint: ChatPage.selectedCount > 0 ? Theme.primary : Theme.grey
            bold: true
            onClicked: ChatPage.makePicture()
        }
        TextAction {
            objectName: "exportSelectionAction"
            text: "导出"
            tint: ChatPage.selectedCount > 0 ? Theme.primary : Theme.grey
            bold: true
            onClicked: Export.exportChatSelection()
        }
    }
}
