import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat
import Xingyu.Word

// The logged-in header: avatar and name (to the account page), then the two balances.
UserCard {
    id: root
    height: 160

    Item {
        x: 16
        y: 16
        width: parent.width - 32
        height: 56
        AuthUserAvatar { id: avatar; size: 56 }
        Text {
            anchors.left: avatar.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: UserBloc.username + "  ›"
            font.family: Theme.fontFamily
            font.pixelSize: 17
            font.bold: true
        }
        ActionArea {
            anchors.fill: parent
            label: "账号信息: " + UserBloc.username
            showTip: false
            onClicked: Navigator.push(Qt.resolvedUrl("UserAccountPage.qml"))
        }
    }
    Row {
        x: 16
        y: 88
        width: parent.width - 32
        Column {
            width: parent.width / 2
            spacing: 2
            Text { text: "免费屿值"; color: Theme.grey; font.family: Theme.fontFamily; font.pixelSize: 13 }
            Text { text: UserBloc.coin; font.family: Theme.fontFamily; font.pixelSize: 20; font.bold: true }
            Text { text: "每日补足,优先扣除"; color: Theme.grey; font.family: Theme.fontFamily; font.pixelSize: 11 }
        }
        Column {
            width: parent.width / 2
            spacing: 2
            Text {
                text: Copywriting.text("kLumoVipCKey", "永久屿值")
                color: Theme.grey
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
            Row {
                spacing: 10
                Text { text: UserBloc.coinVip; font.family: Theme.fontFamily; font.pixelSize: 20; font.bold: true }
                Rectangle {
                    objectName: "topUpButton"
                    anchors.verticalCenter: parent.verticalCenter
                    width: topUp.implicitWidth + 16
                    height: 22
                    radius: 11
                    border.color: UserActions.payEnabled ? Theme.primary : Theme.grey
                    Text {
                        id: topUp
                        anchors.centerIn: parent
                        text: UserActions.payEnabled ? "获取" : "敬请期待"
                        color: UserActions.payEnabled ? Theme.primary : Theme.grey
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                    ActionArea {
                        anchors.fill: parent
                        enabled: UserActions.payEnabled
                        label: "获取屿值"
                        showTip: false
                        onClicked: {
                            UserActions.track("go_top_up", "my")
                            Navigator.push(Qt.resolvedUrl("ConvertPage.qml"))
                        }
                    }
                }
            }
        }
    }
}
