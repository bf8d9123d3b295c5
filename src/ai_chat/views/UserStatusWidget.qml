import QtQuick
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat

// Login and key status in the chat header; a tap (not on iOS) offers the actions that fit.
Item {
    id: root
    readonly property bool visitor: UserBloc.visitor
    readonly property bool hasKey: UserBloc.hasKey
    readonly property bool usePrivateKey: UserBloc.usePrivateKey
    readonly property string label: !visitor && !usePrivateKey ? "在线模式" : "私有模式"
    readonly property color tint: visitor ? Theme.orange : usePrivateKey ? Theme.red : Theme.green
    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(24, row.implicitHeight)

    // Qt 6.4's lint knows none of a JavaScript array's methods.
    // qmllint disable type
    function pickerItems() {
        const items = []
        if (visitor)
            items.push({ label: "前往登录界面", task: function () {
                Navigator.push(Qt.resolvedUrl("../Authentication/LoginPage.qml"), "right2left", -1, { showBack: true })
            } })
        if (!hasKey && !Platform.isIOS)
            items.push({ label: visitor ? "设置接口密钥" : "设置接口密钥(非必要)",
                         note: visitor ? "未登录用户必须设置密钥" : "已登录用户可选择是否设置密钥",
                         task: function () { keyPopup.open() } })
        if (hasKey)
            items.push({ label: "修改接口密钥", note: "设置密钥已设置成功，点击修改",
                         task: function () { keyPopup.open() } })
        if (hasKey && !visitor)
            items.push({ label: usePrivateKey ? "取消使用私人密钥" : "使用私人密钥",
                         note: usePrivateKey ? "取消后对话会消耗用户屿值" : "开启后不会消耗用户屿值",
                         checked: usePrivateKey,
                         task: function () { UserBloc.toggleUseKey() } })
        return items
    }
    // qmllint enable type

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Icon {
            visible: root.usePrivateKey
            anchors.verticalCenter: parent.verticalCenter
            name: Icons.key
            size: 10
            color: root.tint
        }
        Rectangle {
            visible: !root.usePrivateKey
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: root.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: root.tint
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
        Icon {
            visible: !Platform.isIOS
            anchors.verticalCenter: parent.verticalCenter
            name: Icons.dropDown
            size: 18
            color: "#666666"
        }
    }
    function openPicker() {
        picker.items = root.pickerItems()
        picker.open()
    }
    function openKeyPopup() {
        keyPopup.open()
    }
    function closePopups() {
        picker.close()
        keyPopup.close()
    }
    ActionArea {
        objectName: "statusButton"
        anchors.fill: parent
        anchors.margins: -3
        visible: !Platform.isIOS
        label: "账号与密钥: " + root.label
        tip: "登录与密钥"
        onClicked: root.openPicker()
    }
    AsyncPopPicker {
        id: picker
        message: "选择操作项"
    }
    KeySettingModalPopup {
        id: keyPopup
    }
}
