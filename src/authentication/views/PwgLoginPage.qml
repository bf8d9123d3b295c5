import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication

// The password login: phone, password, "登 录", the way to register or reset, the agreement.
Rectangle {
    id: root
    color: "white"
    Component.onCompleted: AccountForms.firstStartReload()

    // Fills the fields (the screen tour uses it).
    function fill(phoneText, passwordText) {
        phone.text = phoneText
        password.text = passwordText
    }
    function submit() {
        return AccountForms.login(phone.text, password.text, checker.accepted)
    }

    AccountPageBar { id: bar }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: checker.top
        width: parent.width
        contentHeight: form.height + 48
        clip: true

        Column {
            id: form
            width: Math.min(root.width - 48, 420)
            x: (root.width - width) / 2
            y: 24
            spacing: 16

            Text {
                text: "准备好与未来对话了吗?"
                color: Theme.grey
                font.family: Theme.fontFamily
                font.pixelSize: 22
            }
            Item { width: 1; height: 8 }
            FormField { id: phone; objectName: "phoneField"; hint: "输入手机号"; inputMethodHints: Qt.ImhDialableCharactersOnly }
            PasswordInput { id: password; objectName: "passwordField"; hint: "密码(8位，至少各有1个数字和字母)" }
            Item { width: 1; height: 8 }
            AuthButton { objectName: "loginButton"; label: "登 录"; onTapped: root.submit() }
            Item {
                width: parent.width
                height: 24
                Text {
                    text: "没有账号? 去注册"
                    color: Theme.primary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    ActionArea { objectName: "registerLink"; anchors.fill: parent; anchors.margins: -4; label: parent.text; showTip: false; Accessible.role: Accessible.Link; onClicked: Navigator.push(Qt.resolvedUrl("RegisterPage.qml")) }
                }
                Text {
                    anchors.right: parent.right
                    text: "忘记密码?"
                    color: Theme.grey
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    ActionArea { anchors.fill: parent; anchors.margins: -4; label: parent.text; showTip: false; Accessible.role: Accessible.Link; onClicked: Navigator.push(Qt.resolvedUrl("ResetPwdPage.qml"), "fade") }
                }
            }
        }
    }
    ServerChecker {
        id: checker
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }
}
