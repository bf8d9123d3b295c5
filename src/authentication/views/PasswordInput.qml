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

    Icon {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        name: root.obscured ? Icons.eyeOff : Icons.eye
        size: 20
        color: Theme.grey
        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            onClicked: root.obscured = !root.obscured
        }
    }
}
