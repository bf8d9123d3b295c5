pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Word

// "兑换码购买地址": two tabs with the payment pictures, each with "保存到相册".
Rectangle {
    id: root
    property int tab: 0
    radius: Theme.cardRadius
    color: "white"

    Column {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "兑换码购买地址"
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.bold: true
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            Repeater {
                model: ["微信扫码", "店铺二维码"]
                Rectangle {
                    id: choice
                    required property string modelData
                    required property int index
                    width: 110
                    height: 32
                    radius: 16
                    color: root.tab === index ? Theme.primary : Theme.lightGrey
                    Text {
                        anchors.centerIn: parent
                        text: choice.modelData
                        color: root.tab === choice.index ? "white" : "black"
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                    }
                    MouseArea { anchors.fill: parent; onClicked: root.tab = choice.index }
                }
            }
        }
        Image {
            id: picture
            objectName: "payPicture"
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width
            height: Math.max(0, Math.min(320, root.height - 150))
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            source: root.tab === 0 ? Coins.payUrlWX : Coins.payUrlOther
            Spinner {
                anchors.centerIn: parent
                visible: picture.status === Image.Loading
                size: 24
                color: Theme.primary
            }
        }
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            height: 32
            Text {
                anchors.centerIn: parent
                text: Coins.saving ? Math.round(Coins.saveProgress * 100) + "%" : "保存到相册"
                color: Theme.primary
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }
            MouseArea {
                anchors.fill: parent
                enabled: !Coins.saving
                onClicked: Coins.savePicture(String(picture.source))
            }
        }
    }
}
