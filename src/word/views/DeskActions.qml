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

    component Action: Item {
        id: action
        property string glyph
        property int size: 18
        property bool active: true
        signal pressed()
        width: size + 8
        height: 30
        Icon {
            anchors.centerIn: parent
            name: action.glyph
            size: action.size
            color: action.active ? "#333333" : Theme.grey
        }
        TapHandler {
            enabled: action.active
            onTapped: action.pressed()
        }
    }

    Row {
        visible: !ChatPage.selectMode
        spacing: 10
        Action {
            objectName: "clearAction"
            glyph: Icons.clear
            active: ChatPage.clearEnabled
            onPressed: ChatPage.showClearDialog()
        }
        Action {
            glyph: Icons.help
            onPressed: root.helpRequested()
        }
        Action {
            glyph: Icons.share
            size: 16
            onPressed: ChatPage.shareConversation()
        }
        Action {
            objectName: "saveAction"
            glyph: Icons.save
            size: 16
            onPressed: ChatPage.saveSession()
        }
    }
    Row {
        visible: ChatPage.selectMode
        spacing: 5
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "(" + ChatPage.selectedCount + "/20) 取消选择"
            color: Theme.primary
            font.family: Theme.fontFamily
            font.pixelSize: 12
            TapHandler { onTapped: ChatPage.cancelSelect() }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "生成图片"
            color: ChatPage.selectedCount > 0 ? Theme.primary : Theme.grey
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.bold: true
            TapHandler { onTapped: ChatPage.makePicture() }
        }
    }
}
