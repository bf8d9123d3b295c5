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

    // The card: a type of its own, so the ids inside do not make the deferred content item immediate.
    component Card: Item {
        id: card
        property string title
        property string time
        property string description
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
                text: card.title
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
                text: card.time
                color: Theme.grey
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
            Text {
                x: 14
                anchors.top: titleText.bottom
                anchors.topMargin: 4
                width: parent.width - 28
                text: card.description === "" ? "暂无消息" : card.description
                color: Theme.grey
                font.family: Theme.fontFamily
                font.pixelSize: 12
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
            }
        }
    }
    contentItem: Card {
        title: row.title
        time: row.time
        description: row.description
    }

    // Qt 6.4's SwipeDelegate makes this in a context of its own, which a component bound to this
    // file (pragma ComponentBehavior: Bound) refuses; unbound, qmllint does not see the ids from here.
    // qmllint disable unqualified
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
    // qmllint enable unqualified
}
