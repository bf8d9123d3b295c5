import QtQuick
import Xingyu.Components
import Xingyu.AiChat
import Xingyu.Authentication
import Xingyu.Word

// The chat page in the phone shell, under its bar: status, "AI 对话" with the mode indicator,
// clear and the menu; in select mode the count and "取消选择".
Rectangle {
    id: root
    AnalyticsPage { page: AuthBloc.loggedIn ? "chatpage_online" : "chatpage_offline"; active: root.visible }
    property alias statusWidget: status
    property alias popMenu: popMenu
    property alias chatPage: page
    color: Theme.scaffold

    Rectangle {
        id: bar
        width: parent.width
        height: 56
        color: Theme.appBar
        Item {
            width: 120
            height: parent.height
            UserStatusWidget {
                id: status
                visible: !ChatPage.selectMode
                anchors.centerIn: parent
            }
            Text {
                visible: ChatPage.selectMode
                anchors.centerIn: parent
                text: "已选(" + ChatPage.selectedCount + "/20)"
                color: Theme.primary
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }
        Column {
            anchors.centerIn: parent
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "AI 对话"
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.bold: true
            }
            UseContextIndicator {
                visible: !ChatPage.selectMode
                anchors.horizontalCenter: parent.horizontalCenter
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            ClearButton {
                visible: !ChatPage.selectMode
            }
            MobilePopMenu {
                id: popMenu
                visible: !ChatPage.selectMode
                anchors.verticalCenter: parent.verticalCenter
            }
            ActionArea {
                id: cancelSelect
                visible: ChatPage.selectMode
                anchors.verticalCenter: parent.verticalCenter
                width: cancelText.implicitWidth + 4
                height: 30
                label: cancelText.text
                onClicked: ChatPage.cancelSelect()
                Text {
                    id: cancelText
                    anchors.centerIn: parent
                    text: "取消选择"
                    color: Theme.primary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }
        }
    }
    AiChatPage {
        id: page
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        selectMode: ChatPage.selectMode
    }
}
