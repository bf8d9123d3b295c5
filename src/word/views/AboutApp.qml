import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat
import Xingyu.Authentication
import Xingyu.Word

// "关于我们": logo, version and the update check; the official website below.
Rectangle {
    id: root
    AnalyticsPage { page: "about"; active: root.visible }
    color: Theme.scaffold

    AccountPageBar { id: bar; title: "关于我们" }

    Column {
        anchors.top: bar.bottom
        anchors.topMargin: 16
        width: Math.min(root.width - 32, 720)
        x: (root.width - width) / 2
        spacing: 20

        UserCard {
            height: card.height + 48
            Column {
                id: card
                y: 24
                width: parent.width
                spacing: 16
                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    source: "image://xy/logo"
                    width: 160
                    height: 160
                    sourceSize.width: 320
                    sourceSize.height: 320
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "版本号： V" + UserActions.version
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                }
                Rectangle {
                    objectName: "checkUpdateButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 140
                    height: 36
                    radius: 18
                    color: UserActions.checkingUpdate ? Qt.lighter(Theme.primary, 1.3) : Theme.primary
                    Text {
                        anchors.centerIn: parent
                        visible: !UserActions.checkingUpdate
                        text: "检查更新"
                        color: "white"
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                    }
                    Spinner { anchors.centerIn: parent; visible: UserActions.checkingUpdate; size: 20; color: "white" }
                    ActionArea {
                        objectName: "checkUpdateButton"
                        anchors.fill: parent
                        label: "检查更新"
                        showTip: false
                        enabled: !UserActions.checkingUpdate
                        onClicked: UserActions.checkUpdate()
                    }
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            Text {
                text: "星屿官方网站: "
                color: Theme.grey
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            Text {
                text: UserActions.officialWebsite
                color: Theme.primary
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.underline: true
                ActionArea { anchors.fill: parent; label: "官网 " + UserActions.officialWebsite; showTip: false; Accessible.role: Accessible.Link; onClicked: UserActions.openWebsite() }
            }
        }
    }
}
