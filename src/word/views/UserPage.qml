import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat
import Xingyu.Word

// "我的": who is there and the coins, then the entries to the settings pages.
Rectangle {
    id: root
    color: Theme.scaffold

    component Card: Rectangle {
        width: parent ? parent.width : 0
        radius: Theme.cardRadius
        color: "white"
    }
    component EntryRow: Card {
        id: row
        property string label
        signal picked()
        height: 52
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "›"
            color: Theme.grey
            font.pixelSize: 20
        }
        TapHandler { onTapped: row.picked() }
    }

    CustomAppBar {
        id: bar
        visible: !Platform.isDesk
        width: parent.width
        height: visible ? 56 : 0
        title: "我的"
        actions: [
            ThrottledIconButton { visible: !UserBloc.visitor }
        ]
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.height + 32
        clip: true

        Column {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            // The header: a visitor's login entry, or the user with the two balances.
            Card {
                height: UserBloc.visitor ? 90 : 150
                Row {
                    visible: UserBloc.visitor
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    AuthUserAvatar { size: 56 }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Text { text: "点击登录 ›"; font.family: Theme.fontFamily; font.pixelSize: 17; font.bold: true }
                        Text { text: "私有模式"; color: Theme.orange; font.family: Theme.fontFamily; font.pixelSize: 13 }
                        Text { text: "对话时您需要提供密钥"; color: Theme.grey; font.family: Theme.fontFamily; font.pixelSize: 12 }
                    }
                }
                TapHandler {
                    enabled: UserBloc.visitor
                    onTapped: Navigator.push(Qt.resolvedUrl("../Authentication/LoginPage.qml"), "right2left", -1,
                                             { showBack: true })
                }
                Column {
                    visible: !UserBloc.visitor
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 14
                    Row {
                        spacing: 12
                        AuthUserAvatar { size: 56 }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: UserBloc.username + " ›"
                            font.family: Theme.fontFamily
                            font.pixelSize: 17
                            font.bold: true
                        }
                    }
                    Row {
                        width: parent.width
                        Column {
                            width: parent.width / 2
                            Text { text: "免费屿值"; color: Theme.grey; font.family: Theme.fontFamily; font.pixelSize: 13 }
                            Text { text: UserBloc.coin; font.family: Theme.fontFamily; font.pixelSize: 18; font.bold: true }
                            Text { text: "每日补足,优先扣除"; color: Theme.grey; font.family: Theme.fontFamily; font.pixelSize: 11 }
                        }
                        Column {
                            width: parent.width / 2
                            Text {
                                text: Copywriting.text("kLumoVipCKey", "永久屿值")
                                color: Theme.grey
                                font.family: Theme.fontFamily
                                font.pixelSize: 13
                            }
                            Text { text: UserBloc.coinVip; font.family: Theme.fontFamily; font.pixelSize: 18; font.bold: true }
                        }
                    }
                }
            }
            EntryRow {
                visible: !Platform.isDesk
                objectName: "modelSettingsRow"
                label: "对话参数配置"
                onPicked: Navigator.push(Qt.resolvedUrl("../AiChat/OpenAiSettingPage.qml"))
            }
            EntryRow {
                visible: !Platform.isDesk && !Platform.isIOS
                label: "接口密钥配置"
                onPicked: Navigator.push(Qt.resolvedUrl("../AiChat/OpenAiKeySettingPage.qml"))
            }
        }
    }
}
