import QtQuick
import Xingyu.Components
import Xingyu.AiChat

// "生成图片" at the foot of a page in select mode: the picture of the chat's selection, or of the
// messages given ([{content, type}], a saved session's selection in order).
Rectangle {
    id: root
    property var messages: undefined
    implicitHeight: 56
    color: "white"

    Rectangle { width: parent.width; height: 1; color: Theme.divider }
    Text {
        anchors.centerIn: parent
        text: "生成图片"
        color: Theme.primary
        font.family: Theme.fontFamily
        font.pixelSize: 16
        font.bold: true
    }
    ActionArea {
        objectName: "pictureGenButton"
        anchors.fill: parent
        label: "生成图片"
        showTip: false
        onClicked: root.messages === undefined ? ChatPage.makePicture() : ChatPicture.makePicture(root.messages)
    }
}
