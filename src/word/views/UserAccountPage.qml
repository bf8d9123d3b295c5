import QtCore
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Xingyu.Components
import Xingyu.AiChat
import Xingyu.Authentication
import Xingyu.Word

// "账号资料": avatar, nickname and coins; logout and account deletion, each confirmed first.
Rectangle {
    id: root
    AnalyticsPage { page: "my_info"; active: root.visible }
    color: Theme.scaffold

    AccountPageBar { id: bar; title: "账号资料" }

    Column {
        anchors.top: bar.bottom
        anchors.topMargin: 16
        width: Math.min(root.width - 32, 720)
        x: (root.width - width) / 2
        spacing: 1

        UserEntryRow {
            objectName: "avatarRow"
            label: "头像"
            height: 70
            onPicked: {
                UserActions.track("set_avatar", "my_info")
                avatarPicker.open()
            }
            AuthUserAvatar {
                anchors.right: parent.right
                anchors.rightMargin: 36
                anchors.verticalCenter: parent.verticalCenter
                size: 50
            }
        }
        UserEntryRow {
            objectName: "nameRow"
            label: "昵称"
            value: UserBloc.username
            onPicked: {
                UserActions.track("set_name", "my_info")
                Navigator.push(Qt.resolvedUrl("UserChangeNamePage.qml"), "fade", 200, { name: UserBloc.username })
            }
        }
        UserEntryRow {
            label: "屿值"
            value: UserBloc.visitor ? 0 : UserBloc.coin + UserBloc.coinVip
        }
        Item { width: 1; height: 40 }
        Rectangle {
            objectName: "logoutButton"
            width: parent.width
            height: 46
            radius: Theme.cardRadius
            color: Theme.red
            Text {
                anchors.centerIn: parent
                text: "退出登录"
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 16
            }
            ActionArea { objectName: "logoutButton"; anchors.fill: parent; label: "退出登录"; showTip: false; onClicked: logoutDialog.open() }
        }
        Item { width: 1; height: 20 }
        Text {
            objectName: "deleteAccount"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "删除账号"
            color: Theme.grey
            font.family: Theme.fontFamily
            font.pixelSize: 14
            ActionArea { anchors.fill: parent; anchors.margins: -8; label: "删除账号"; showTip: false; onClicked: deleteDialog.open() }
        }
    }

    AsyncPopPicker {
        id: avatarPicker
        message: "当前版本头像更换只对本地有效"
        items: [{ label: "更换头像", task: function () { pictureDialog.open() } }]
    }
    FileDialog {
        id: pictureDialog
        title: "更换头像"
        // The user's pictures, not the folder the app was started in.
        currentFolder: StandardPaths.standardLocations(StandardPaths.PicturesLocation)[0]
        nameFilters: ["图片 (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"]
        onAccepted: Navigator.push(Qt.resolvedUrl("ClipImagePage.qml"), "right2left", -1,
                                   { source: String(selectedFile) })
    }
    MessageDialog {
        id: logoutDialog
        title: "提示"
        content: "退出后，当前会话将被清除，确定退出登录吗？"
        confirmTask: function () {
            logoutDialog.close()
            UserActions.logout()
        }
    }
    MessageDialog {
        id: deleteDialog
        title: "删除警告"
        content: "删除后，你的账号将被清除，无法再次登录到星屿社区，确定要删除账号吗？"
        confirmTask: function () {
            deleteDialog.close()
            UserActions.deleteAccount()
        }
    }

    // The screen tour opens the two confirmations.
    function tourLogoutDialog() { logoutDialog.open() }
}
