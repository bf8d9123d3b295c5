import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication

// Registration: phone, SMS code with its countdown, two passwords, the inviter's code, the
// agreement and "立即注册". The page keeps the code it asked for, for the phone it asked with.
Rectangle {
    id: root
    color: "white"
    property string expectedCode: ""
    property int smsTicket: 0

    function fill(phoneText, codeText, passwordText, repeatedText) {
        phone.text = phoneText
        code.text = codeText
        password.text = passwordText
        repeated.text = repeatedText
    }
    function accept() {
        checker.accepted = true
    }
    function sendCode() {
        const ticket = AccountForms.requestSmsCode(phone.text)
        if (ticket > 0)
            smsTicket = ticket
    }
    function submit() {
        return AccountForms.registerUser(phone.text, code.text, password.text, repeated.text, invite.text,
                                         checker.accepted, expectedCode)
    }

    Connections {
        target: AccountForms
        function onSmsCodeSent(ticket, expected) {
            if (ticket === root.smsTicket)
                root.expectedCode = expected
        }
    }

    AccountPageBar { id: bar }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: form.height + 48
        clip: true

        Column {
            id: form
            width: Math.min(root.width - 48, 420)
            x: (root.width - width) / 2
            y: 16
            spacing: 14

            Text {
                text: "准备好与未来对话了吗?"
                color: Theme.grey
                font.family: Theme.fontFamily
                font.pixelSize: 22
            }
            FormField { id: phone; objectName: "phoneField"; hint: "手机号"; inputMethodHints: Qt.ImhDialableCharactersOnly }
            FormField {
                id: code
                objectName: "codeField"
                visible: AccountForms.smsEnabled
                hint: "验证码"
                maximumLength: 6
                rightPadding: 110
                CountDownButton {
                    objectName: "countDownButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    onTapped: root.sendCode()
                }
            }
            PasswordInput { id: password; hint: "密码(8位，至少各有1个数字和字母)" }
            PasswordInput { id: repeated; hint: "重复密码" }
            FormField { id: invite; visible: AccountForms.inviteFieldShown; hint: "邀请码(可以不填)" }
            ServerChecker { id: checker }
            AuthButton { objectName: "registerButton"; label: "立即注册"; onTapped: root.submit() }
        }
    }
}
