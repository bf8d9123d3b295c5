import QtQuick
import Xingyu.Components
import Xingyu.AiChat

// The phone page of the model settings; it closes after a save.
Rectangle {
    id: pageRoot
    AnalyticsPage { page: "set_parameter"; active: pageRoot.visible }
    color: "white"
    CustomAppBar {
        id: bar
        width: parent.width
        title: "对话参数配置"
        showBack: true
        onBack: Navigator.pop()
    }
    OpenAiSettingPanel {
        id: panel
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        onSaved: Navigator.pop()
    }
    function tourSubmit(temperature) { panel.tourSubmit(temperature) }
}
