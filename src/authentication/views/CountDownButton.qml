import QtQuick
import Xingyu.Components
import Xingyu.Authentication

// "发送验证码", or the seconds left while the shared countdown runs (then it does nothing).
Item {
    id: root
    signal tapped()
    width: 100
    height: 32

    Text {
        anchors.centerIn: parent
        text: AccountForms.countDownText
        color: AccountForms.counting ? Theme.grey : Theme.primary
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
    ActionArea {
        objectName: "countDownButton"
        anchors.fill: parent
        label: AccountForms.countDownText
        showTip: false
        enabled: !AccountForms.counting
        onClicked: root.tapped()
    }
}
