import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.Word

// "裁剪": the picked picture under a square frame; the check saves the framed part as the avatar.
Rectangle {
    id: root
    property string source: ""
    color: "black"

    readonly property bool unreadable: root.source !== "" && !area.loaded

    function save() {
        if (root.unreadable)
            UserActions.pictureUnreadable()
        else
            UserActions.setAvatar(area.saveClip(UserActions.avatarDir))
        Navigator.pop()
    }
    // A file that decodes to nothing is named at once instead of an empty black page (checked
    // once every part of the page, the picture included, is complete).
    Timer {
        running: true
        interval: 0
        onTriggered: if (root.unreadable) UserActions.pictureUnreadable()
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 56
        color: Theme.primary
        // Desktops: the bar moves the window, and the window buttons sit at its right end.
        DragToMoveWrapper { anchors.fill: parent }
        WindowButtons {
            id: windowButtons
            visible: Platform.isDesk
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
        Icon {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: Icons.back
            size: 22
            color: "white"
            MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: Navigator.pop() }
        }
        Text {
            anchors.centerIn: parent
            text: "裁剪"
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.bold: true
        }
        Icon {
            objectName: "clipSaveButton"
            anchors.right: windowButtons.visible ? windowButtons.left : parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            name: Icons.check
            size: 24
            color: "white"
            MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.save() }
        }
    }
    ClipImageArea {
        id: area
        objectName: "clipArea"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        source: root.source
    }
    Text {
        objectName: "clipUnreadable"
        anchors.centerIn: area
        visible: root.unreadable
        text: "无法读取这张图片，请换一张图片"
        color: "white"
        font.family: Theme.fontFamily
        font.pixelSize: 15
    }
}
