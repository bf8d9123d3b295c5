import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat

// Enter and test a private API key.
Item {
    id: root
    property bool showTitle: true
    property bool keyVisible: false
    // A phone layout closes what holds the panel once the key is set.
    signal closeRequested()

    // The key as it stands; a key set elsewhere (the popup) shows here too, unless the user is
    // typing in this field.
    property string shownStatus: ""
    function showKeyState() {
        shownStatus = UserBloc.keyStatus
        keyField.text = UserBloc.keyStatus === "error" ? "" : UserBloc.keyText
    }
    Component.onCompleted: showKeyState()
    Connections {
        target: UserBloc
        function onChanged() {
            if (UserBloc.keyStatus !== root.shownStatus && !keyField.activeFocus)
                root.showKeyState()
        }
    }
    // The second press of a double click (within 500 ms) is not a second confirm.
    property double confirmedAt: 0
    function confirmOnce() {
        const now = Date.now()
        if (now - confirmedAt < 500)
            return
        confirmedAt = now
        KeySetting.confirm(keyField.text, endpoint.baseUrl, endpoint.model)
    }
    Connections {
        target: KeySetting
        function onKeySet() {
            if (!Platform.isDesk)
                root.closeRequested()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10

        Column {
            visible: root.showTitle
            Layout.fillWidth: true
            spacing: 10
            Text {
                text: "密钥设置"
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.bold: true
            }
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
        }
        // Key, endpoint and note scroll when the sheet is low; the button stays in view.
        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            ColumnLayout {
                width: scroll.availableWidth
                spacing: 10
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Text {
                        text: "设置接口密钥"
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                    }
                    ActionArea {
                        objectName: "keyEye"
                        width: 20
                        height: 20
                        label: root.keyVisible ? "隐藏密钥" : "显示密钥"
                        onClicked: root.keyVisible = !root.keyVisible
                        Icon {
                            anchors.centerIn: parent
                            name: root.keyVisible ? Icons.eye : Icons.eyeOff
                            size: 16
                            color: Theme.grey
                        }
                    }
                    Text {
                        visible: UserBloc.keyStatus === "error"
                        text: "Key 校验失败，请重试！"
                        color: Theme.red
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                    Item { Layout.fillWidth: true }
                }
                TextField {
                    id: keyField
                    objectName: "keyField"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 40
                    placeholderText: "请输入 SECRET KEY "
                    placeholderTextColor: Theme.grey
                    echoMode: root.keyVisible ? TextInput.Normal : TextInput.Password
                    passwordCharacter: "•"
                    font.pixelSize: 12
                    background: Rectangle {
                        radius: 4
                        color: "white"
                        border.width: 1
                        border.color: keyField.activeFocus ? Theme.primary : Theme.divider
                    }
                }
                EndpointFields {
                    id: endpoint
                    Layout.fillWidth: true
                    key: keyField.text
                }
                Text {
                    Layout.fillWidth: true
                    text: "星屿允许用户使用密钥进行私有模式访问（无论是否登录），应用也不会限制您的使用次数，使用时也不会消耗屿值。"
                    color: Theme.grey
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
        }
        Button {
            id: confirmButton
            objectName: "confirmKeyButton"
            text: "确认设置"
            Accessible.name: text
            readonly property bool checking: UserBloc.keyStatus === "checking"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            enabled: !checking
            contentItem: Text {
                text: confirmButton.checking ? " API 密钥校验中..." : "确认设置"
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 15
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle { radius: height / 2; color: parent.enabled ? Theme.primary : Qt.lighter(Theme.primary, 1.3) }
            onClicked: root.confirmOnce()
        }
    }
}
