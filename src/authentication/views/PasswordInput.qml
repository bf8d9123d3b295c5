import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication

// A password field whose eye shows or hides the text (hidden at first).
FormField {
    id: root
    property bool obscured: true
    echoMode: obscured ? TextInput.Password : TextInput.Normal
    rightPadding: 44

    ActionArea {
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        label: root.obscured ? "显示密码" : "隐藏密码"
        onClicked: root.obscured = !root.obscured
        Icon {
            anchors.centerIn: parent
            name: root.obscured ? Icons.eyeOff : Icons.eye
            size: 20
            color: Theme.grey
        }
    }
}
