import QtQuick
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.Word

// The visitor's header: the way to log in, and what private mode means.
UserCard {
    height: 90
    Row {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        AuthUserAvatar { size: 56 }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text { text: "点击登录  ›"; font.family: Theme.fontFamily; font.pixelSize: 17; font.bold: true }
            Row {
                spacing: 8
                Text { text: "私有模式"; color: Theme.orange; font.family: Theme.fontFamily; font.pixelSize: 13 }
                Text { text: "对话时您需要提供密钥"; color: Theme.grey; font.family: Theme.fontFamily; font.pixelSize: 12 }
            }
        }
    }
    ActionArea {
        objectName: "visitorLogin"
        anchors.fill: parent
        label: "点击登录"
        showTip: false
        onClicked: Navigator.push(Qt.resolvedUrl("../Authentication/LoginPage.qml"), "right2left", -1, { showBack: true })
    }
}
