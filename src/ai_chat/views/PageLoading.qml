import QtQuick
import Xingyu.Components

// The gallery while its list loads: a small spinner above the grey notice, centred.
Column {
    spacing: 12
    Spinner {
        anchors.horizontalCenter: parent.horizontalCenter
        size: 24
        color: Theme.primary
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "数据加载中，请稍后..."
        color: Theme.grey
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
}
