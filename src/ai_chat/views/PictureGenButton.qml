import QtQuick
import Xingyu.Components
import Xingyu.AiChat

// The bar at the foot of a page in select mode: "生成图片" of the chat's selection, or of the
// messages given ([{content, type}], a saved session's selection in order), and "导出" of the same
// messages (exportAsked for a saved session's; the chat's selection is exported here).
Rectangle {
    id: root
    property var messages: undefined
    signal exportAsked()
    implicitHeight: 56
    color: "white"

    Rectangle { width: parent.width; height: 1; color: Theme.divider }
    component BarAction: ActionArea {
        id: action
        height: parent.height
        showTip: false
        Text {
            anchors.centerIn: parent
            text: action.label
            color: Theme.primary
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.bold: true
        }
    }
    BarAction {
        objectName: "pictureGenButton"
        width: parent.width - exportButton.width
        label: "生成图片"
        onClicked: root.messages === undefined ? ChatPage.makePicture() : ChatPicture.makePicture(root.messages)
    }
    Rectangle { x: exportButton.x; y: 12; width: 1; height: parent.height - 24; color: Theme.divider }
    BarAction {
        id: exportButton
        objectName: "selectionExport"
        anchors.right: parent.right
        width: Math.max(96, parent.width / 4)
        label: "导出"
        onClicked: root.messages === undefined ? Export.exportChatSelection() : root.exportAsked()
    }
}
