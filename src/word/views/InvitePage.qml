pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat
import Xingyu.Word

// "奖励计划": the reward, the user's own code to pass on, and the people who used it.
Rectangle {
    id: root
    AnalyticsPage { page: "invite"; active: root.visible }
    color: Theme.scaffold
    Component.onCompleted: Coins.loadInvite()

    AccountPageBar { id: bar; title: "奖励计划" }

    // The gallery's loading and error views: the spinner says what it waits for, the retry why.
    PageLoading {
        anchors.centerIn: parent
        visible: Coins.inviteStatus === "loading"
    }
    PageLoadingError {
        objectName: "inviteRetry"
        anchors.centerIn: parent
        visible: Coins.inviteStatus === "error"
        onRetry: Coins.loadInvite()
    }

    Flickable {
        visible: Coins.inviteStatus === "ready"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: cards.height + 32
        clip: true

        Column {
            id: cards
            y: 16
            width: Math.min(root.width - 32, 720)
            x: (root.width - width) / 2
            spacing: 12

            UserCard {
                height: reward.implicitHeight + 32
                Text {
                    id: reward
                    anchors.centerIn: parent
                    width: parent.width - 32
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.StyledText
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    function escaped(s) { return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }
                    text: escaped(Coins.rewardBefore)
                          + (Coins.rewardNumber === "" ? ""
                             : "<b><font color=\"" + Theme.deepPurple + "\" size=\"4\">" + Coins.rewardNumber + "</font></b>")
                          + escaped(Coins.rewardAfter)
                }
            }
            UserCard {
                height: own.height + 32
                Column {
                    id: own
                    y: 16
                    width: parent.width
                    spacing: 10
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: Coins.inviteDescript
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        font.bold: true
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: Coins.myInviteCode
                        color: Theme.primary
                        font.family: Theme.fontFamily
                        font.pixelSize: 28
                        font.bold: true
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 140
                        height: 36
                        radius: 18
                        color: Theme.primary
                        Text {
                            anchors.centerIn: parent
                            text: "复制给好友"
                            color: "white"
                            font.family: Theme.fontFamily
                            font.pixelSize: 15
                        }
                        ActionArea { anchors.fill: parent; label: "复制给好友"; showTip: false; onClicked: Coins.copyInvite() }
                    }
                }
            }
            UserCard {
                height: history.height + 32
                Column {
                    id: history
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 10
                    Text {
                        text: "邀请成功记录"
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        font.bold: true
                    }
                    Text {
                        visible: Coins.invitedUsers.length === 0
                        text: "暂无邀请成功记录"
                        color: Theme.grey
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                    }
                    Repeater {
                        model: Coins.invitedUsers
                        Item {
                            id: invited
                            required property var modelData
                            width: history.width
                            height: 24
                            Text {
                                text: invited.modelData.date
                                color: Theme.grey
                                font.family: Theme.fontFamily
                                font.pixelSize: 13
                            }
                            Text {
                                anchors.right: parent.right
                                text: invited.modelData.phone
                                font.family: Theme.fontFamily
                                font.pixelSize: 14
                                font.bold: true
                            }
                        }
                    }
                }
            }
        }
    }
}
