import QtQuick
import QtQuick.Controls
import Xingyu.Components

// The gallery when its list did not load: "点击重试" above the grey notice, centred.
Column {
    id: root
    signal retry()
    spacing: 12
    AsyncButton {
        objectName: "retryButton"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "点击重试"
        fontSize: 14
        task: function () { root.retry() }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "数据加载失败"
        color: Theme.grey
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
}
