import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication

// A filled text field with a grey hint, as on every account form.
TextField {
    property string hint: ""
    width: parent ? parent.width : 300
    implicitHeight: 44
    placeholderText: hint
    placeholderTextColor: Theme.grey
    color: "black"
    font.family: Theme.fontFamily
    font.pixelSize: 15
    leftPadding: 12
    rightPadding: 12
    verticalAlignment: TextInput.AlignVCenter
    background: Rectangle {
        radius: 6
        color: "#F0F1F3"
    }
}
