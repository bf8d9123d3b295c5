import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication

// The invitation-code gate before registration (only when the operators turn it on).
Rectangle {
    id: root
    color: "white"
    Component.onCompleted: AccountForms.firstStartReload()

    Connections {
        target: AccountForms
        function onInvitationAccepted() {
            Navigator.push(Qt.resolvedUrl("RegisterPage.qml"))
        }
    }

    AccountPageBar { id: bar }

    Column {
        anchors.top: bar.bottom
        anchors.topMargin: 32
        width: Math.min(root.width - 48, 420)
        x: (root.width - width) / 2
        spacing: 18

        Text {
            text: "邀请码"
            font.family: Theme.fontFamily
            font.pixelSize: 24
            font.bold: true
        }
        // Pre-filled once: a binding would put the pass code back over what the user typed
        // whenever the form's state changes (a failed check, for one).
        FormField {
            id: code
            objectName: "inviteCodeField"
            hint: "8 位数邀请码"
            Component.onCompleted: text = AccountForms.invitePassCode
        }
        Rectangle {
            width: parent.width
            height: 40
            radius: 4
            color: AccountForms.inviteBusy ? Qt.lighter(Theme.primary, 1.3) : Theme.primary
            Text {
                anchors.centerIn: parent
                visible: !AccountForms.inviteBusy
                text: "下一步"
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 16
            }
            Spinner { anchors.centerIn: parent; visible: AccountForms.inviteBusy; size: 24; color: "white" }
            ActionArea {
                anchors.fill: parent
                label: "下一步"
                showTip: false
                enabled: !AccountForms.inviteBusy
                onClicked: AccountForms.verifyInvitationCode(code.text)
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "已有账号? 去登录"
            color: Theme.primary
            font.family: Theme.fontFamily
            font.pixelSize: 14
            ActionArea { anchors.fill: parent; anchors.margins: -4; label: parent.text; showTip: false; Accessible.role: Accessible.Link; onClicked: Navigator.push(Qt.resolvedUrl("PwgLoginPage.qml"), "fade") }
        }
    }
}
