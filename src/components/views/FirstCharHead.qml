import QtQuick
import Xingyu.Components

// A letter avatar: the first character of the text, upper case, on dark grey.
Rectangle {
    id: root
    property string text: ""
    property int size: 44
    width: size
    height: size
    radius: Math.min(35, size / 2)
    color: Theme.letterAvatar

    Text {
        anchors.centerIn: parent
        text: root.text.length > 0 ? root.text.charAt(0).toUpperCase() : ""
        color: Qt.rgba(1, 1, 1, 0.7)
        font.family: Theme.fontFamily
        font.pixelSize: 18
    }
}
