import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// One saved session: a card with the title, the time and the description; swiped left it shows
// "删除" and "修改", which together take half of the row.
SwipeDelegate {
    id: row
    required property int index
    required property var sessionId
    required property string title
    required property string description
    required property string time
    signal opened()
    signal renameAsked()
    signal deleteAsked()

    height: 80
    padding: 0
    background: Rectangle { color: "transparent" }
    onClicked: if (swipe.position === 0) row.opened()

    contentItem: Item {
        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 5
            anchors.bottomMargin: 5
            radius: Theme.cardRadius
            color: "white"
            Text {
                id: titleText
                x: 14
                y: 10
                width: parent.width - timeText.width - 40
                text: row.title
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: timeText
                anchors.right: parent.right
                anchors.rightMargin: 14
                y: 11
                text: row.time
                color: Theme.grey
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
            Text {
                x: 14
                anchors.top: titleText.bottom
                anchors.topMargin: 4
                width: parent.width - 28
                text: row.description === "" ? "暂无消息" : row.description
                color: Theme.grey
                font.family: Theme.fontFamily
                font.pixelSize: 12
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
            }
        }
    }

    swipe.right: Row {
        anchors.right: parent.right
        // Behind the card's margins: shown only while the card is moved, and as high as the card.
        visible: row.swipe.position < 0
        y: 5
        height: parent.height - 10
        Rectangle {
            width: Math.max(80, row.width / 4)
            height: parent.height
            color: Theme.red
            Text { anchors.centerIn: parent; text: "删除"; color: "white"; font.family: Theme.fontFamily; font.pixelSize: 14 }
            TapHandler { onTapped: row.deleteAsked() }
        }
        Rectangle {
            width: Math.max(80, row.width / 4)
            height: parent.height
            color: Theme.primary
            Text { anchors.centerIn: parent; text: "修改"; color: "white"; font.family: Theme.fontFamily; font.pixelSize: 14 }
            TapHandler {
                onTapped: {
                    row.swipe.close()
                    row.renameAsked()
                }
            }
        }
    }
}
