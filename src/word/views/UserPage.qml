import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat
import Xingyu.Word

// "我的": who is there and the coins, then the entries to the other pages, the security mode and
// the invitation button.
Rectangle {
    id: root
    AnalyticsPage { page: "my"; active: root.visible }
    color: Theme.scaffold

    CustomAppBar {
        id: bar
        visible: !Platform.isDesk
        width: parent.width
        height: visible ? 56 : 0
        title: "我的"
        actions: [
            ThrottledIconButton { visible: !UserBloc.visitor }
        ]
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: column.height + 32
        clip: true

        Column {
            id: column
            objectName: "userCards"
            // Centred: on a wide window the cards keep their width with even margins.
            x: (parent.width - width) / 2
            y: 16
            width: Math.min(parent.width - 32, 720)
            spacing: 12

            VisitorInfo { visible: UserBloc.visitor }
            UserInfo { visible: !UserBloc.visitor }

            UserEntryRow {
                label: "历史会话"
                onPicked: Navigator.push(Qt.resolvedUrl("../AiChat/ChatHistory.qml"))
            }
            UserEntryRow {
                visible: UserActions.autoCodeEntry
                label: "我的法术"
                onPicked: Navigator.push(Qt.resolvedUrl("../AiChat/AutoCodeExamplePage.qml"), "right2left", -1,
                                         { isRecommend: false })
            }
            UserEntryRow {
                visible: !Platform.isDesk
                objectName: "modelSettingsRow"
                label: "对话参数配置"
                onPicked: Navigator.push(Qt.resolvedUrl("../AiChat/OpenAiSettingPage.qml"))
            }
            UserEntryRow {
                visible: !Platform.isDesk && UserActions.privateKeyEntry
                label: "接口密钥配置"
                onPicked: Navigator.push(Qt.resolvedUrl("../AiChat/OpenAiKeySettingPage.qml"))
            }
            UserEntryRow {
                label: "关于我们"
                onPicked: Navigator.push(Qt.resolvedUrl("AboutApp.qml"))
            }
            UserEntryRow {
                visible: UserActions.commentEntry
                label: "点我反馈问题"
                onPicked: UserActions.openCommentLink()
            }
            UserCard {
                visible: !Platform.isDesk
                height: 52
                MarkdownInChatSwitch { anchors.fill: parent }
            }
            UserCard {
                visible: UserActions.securityEntry
                height: 52
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: "安全模式"
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                }
                ActionArea {
                    anchors.fill: parent
                    label: "安全模式"
                    showTip: false
                    Accessible.role: Accessible.CheckBox
                    Accessible.checkable: true
                    Accessible.checked: UserActions.securityMode
                    onClicked: UserActions.setSecurityMode(!UserActions.securityMode)
                }
                Switch {
                    objectName: "securitySwitch"
                    // The row above is the one tab stop of the setting.
                    focusPolicy: Qt.NoFocus
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    checked: UserActions.securityMode
                    onToggled: UserActions.setSecurityMode(checked)
                }
            }
            Item { width: 1; height: 12 }
            Rectangle {
                objectName: "inviteButton"
                visible: !UserBloc.visitor && UserActions.inviteEntry
                anchors.horizontalCenter: parent.horizontalCenter
                width: Platform.isDesk ? 400 : root.width * 0.75
                height: Platform.isDesk ? 50 : 40
                radius: height / 2
                color: Theme.primary
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Icon { name: Icons.gift; size: 20; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Copywriting.text("kInviteFriendsCKey", "邀新人用户，赚永久屿值")
                        color: "white"
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                    }
                }
                ActionArea {
                    anchors.fill: parent
                    label: Copywriting.text("kInviteFriendsCKey", "邀新人用户，赚永久屿值")
                    showTip: false
                    ringColor: "#0D47A1"
                    onClicked: Navigator.push(Qt.resolvedUrl("InvitePage.qml"))
                }
            }
        }
    }
}
