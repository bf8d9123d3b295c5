import QtQuick
import Xingyu.Components
import Xingyu.AiChat

// The phone page framing the key panel; it closes once the key is set.
Rectangle {
    id: pageRoot
    AnalyticsPage { page: "set_key"; active: pageRoot.visible }
    color: "white"
    CustomAppBar {
        id: bar
        width: parent.width
        title: "密钥配置"
        showBack: true
        onBack: Navigator.pop()
    }
    Rectangle {
        id: line
        anchors.top: bar.bottom
        width: parent.width
        height: 1
        color: Theme.divider
    }
    KeySettingPanel {
        anchors.top: line.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        showTitle: false
        onCloseRequested: Navigator.pop()
    }
}
