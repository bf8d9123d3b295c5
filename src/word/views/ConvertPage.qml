import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat
import Xingyu.Word

// "屿值兑换": the redeem field and "兑 换", then where codes are bought.
Rectangle {
    id: root
    AnalyticsPage { page: "topup"; active: root.visible }
    color: Theme.scaffold

    function fill(code) { field.text = code }
    function submit() { Coins.redeem(field.text) }

    AccountPageBar { id: bar; title: "屿值兑换" }

    Column {
        id: form
        anchors.top: bar.bottom
        anchors.topMargin: 16
        width: Math.min(root.width - 32, 560)
        x: (root.width - width) / 2
        spacing: 14

        FormField {
            id: field
            objectName: "redeemField"
            hint: Copywriting.text("kConvertLumoVipCoinCKey", "请输入永久屿值兑换码, 永久屿值不会每天刷新, 用完即止! ")
            font.pixelSize: 13
            background: Rectangle { radius: 6; color: "white" }
        }
        Rectangle {
            objectName: "redeemButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width * 0.75
            height: 40
            radius: 4
            color: Coins.redeeming ? Qt.lighter(Theme.primary, 1.3) : Theme.primary
            Text {
                anchors.centerIn: parent
                visible: !Coins.redeeming
                text: "兑 换"
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 16
            }
            Spinner { anchors.centerIn: parent; visible: Coins.redeeming; size: 22; color: "white" }
            ActionArea {
                objectName: "redeemButton"
                anchors.fill: parent
                label: "兑换"
                showTip: false
                enabled: !Coins.redeeming
                onClicked: root.submit()
                // The second press of a double click is no second redeem: the code is spent by
                // then, however fast the first one came back.
                onDoubleClicked: {}
            }
        }
    }
    BuyPanel {
        anchors.top: form.bottom
        anchors.topMargin: 20
        anchors.bottom: parent.bottom
        width: form.width
        x: form.x
    }
}
