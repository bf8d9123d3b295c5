import QtQuick
import Xingyu.Components

// The round logo above "与未来对话".
Column {
    spacing: 8
    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 100
        height: 100
        sourceSize.width: 200
        sourceSize.height: 200
        source: "image://xy/logo"
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "与未来对话"
        color: Theme.logoText
        font.family: Theme.fontFamily
        font.pixelSize: 16
        font.bold: true
    }
}
