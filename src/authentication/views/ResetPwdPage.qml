import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication

// "找回密码": a new password for a phone number proven by its SMS code.
Rectangle {
    id: root
    color: "white"
    property string expectedCode: ""
    property int smsTicket: 0

    Connections {
        target: AccountForms
        function onSmsCodeSent(ticket, expected) {
            if (ticket === root.smsTicket)
                root.expectedCode = expected
        }
        function onPasswordChanged() {
            Navigator.pop()
        }
    }

    AccountPageBar { id: bar; title: "找回密码" }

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
            y: 24
            spacing: 14

            FormField { id: phone; hint: "输入手机号"; inputMethodHints: Qt.ImhDialableCharactersOnly }
            FormField {
                id: code
                hint: "验证码"
                maximumLength: 6
                rightPadding: 110
                CountDownButton {
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    onTapped: {
                        const ticket = AccountForms.requestSmsCode(phone.text)
                        if (ticket > 0)
                            root.smsTicket = ticket
                    }
                }
            }
            PasswordInput { id: password; hint: "密码(8位，至少各有1个数字和字母)" }
            PasswordInput { id: repeated; hint: "重复输入密码" }
            Item { width: 1; height: 8 }
            Rectangle {
                width: parent.width
                height: 40
                radius: 4
                color: AccountForms.resetBusy ? Qt.lighter(Theme.primary, 1.3) : Theme.primary
                Text {
                    anchors.centerIn: parent
                    visible: !AccountForms.resetBusy
                    text: "确定修改"
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                }
                Spinner { anchors.centerIn: parent; visible: AccountForms.resetBusy; size: 24; color: "white" }
                ActionArea {
                    anchors.fill: parent
                    label: "确定修改"
                    showTip: false
                    enabled: !AccountForms.resetBusy
                    onClicked: AccountForms.resetPassword(phone.text, code.text, password.text, repeated.text,
                                                          root.expectedCode)
                }
            }
        }
    }
}
