import QtQuick
import Xingyu.Components
import Xingyu.Authentication

// The agreement row: ticked once a password login accepted it; the link opens the agreement.
Item {
    id: root
    property bool accepted: AccountForms.acceptedAgreement()
    width: parent ? parent.width : 360
    height: 32

    // The row's free space flips the agreement too; the circle is the keyboard's stop for it.
    MouseArea {
        anchors.fill: parent
        onClicked: root.accepted = !root.accepted
    }
    Row {
        anchors.centerIn: parent
        spacing: 6
        CheckCircle {
            objectName: "agreementCircle"
            anchors.verticalCenter: parent.verticalCenter
            initial: root.accepted
            onToggled: (ticked) => root.accepted = ticked
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "我已阅读并同意"
            color: Theme.grey
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "《用户协议和个人隐私保护》"
            color: Theme.primary
            font.family: Theme.fontFamily
            font.pixelSize: 13
            ActionArea {
                objectName: "agreementLink"
                anchors.fill: parent
                label: parent.text
                showTip: false
                Accessible.role: Accessible.Link
                onClicked: Navigator.push(Qt.resolvedUrl("ServerPage.qml"))
            }
        }
    }
}
