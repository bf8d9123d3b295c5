import QtQuick
import Xingyu.Components

// An application bar: centred bold title, actions at the right, no leading control.
DragToMoveWrapper {
    id: root
    property string title: ""
    property alias actions: actionRow.data
    property bool showBack: false
    signal back()
    implicitHeight: 56
    height: 56

    Rectangle {
        anchors.fill: parent
        color: Theme.appBar
    }
    ActionArea {
        objectName: "backButton"
        visible: root.showBack
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 34
        label: "返回"
        shortcutText: "Esc"
        onClicked: root.back()
        Icon {
            anchors.centerIn: parent
            name: Icons.back
            size: 22
        }
    }
    Text {
        anchors.centerIn: parent
        text: root.title
        color: "black"
        font.family: Theme.fontFamily
        font.pixelSize: 18
        font.bold: true
    }
    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
