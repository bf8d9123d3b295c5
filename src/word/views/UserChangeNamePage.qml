import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat
import Xingyu.Word

// "修改昵称": one field and "保存" (a spinner while the backend renames).
Rectangle {
    id: root
    property string name: ""
    color: Theme.scaffold

    Connections {
        target: UserActions
        function onNameSaved() { Navigator.pop() }
    }

    CustomAppBar {
        id: bar
        width: parent.width
        title: "修改昵称"
        showBack: true
        onBack: Navigator.pop()
        actions: [
            Item {
                width: 56
                height: 40
                Text {
                    anchors.centerIn: parent
                    visible: !UserActions.renaming
                    text: "保存"
                    color: Theme.primary
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                }
                Spinner { anchors.centerIn: parent; visible: UserActions.renaming; size: 20; color: Theme.primary }
                ActionArea {
                    anchors.fill: parent
                    label: "保存"
                    showTip: false
                    enabled: !UserActions.renaming
                    onClicked: UserActions.changeName(field.text)
                }
            },
            WindowButtons { visible: Platform.isDesk }
        ]
    }
    ConfigInput {
        id: field
        anchors.top: bar.bottom
        anchors.topMargin: 20
        x: 16
        width: Math.min(root.width - 32, 720)
        numeric: false
        fill: "white"
        hint: "请输入新昵称"
        text: root.name
    }
}
