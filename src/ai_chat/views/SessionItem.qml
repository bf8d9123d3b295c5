import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// One saved session: a card with the title, the time and the description; swiped left it shows
// "删除" and "修改", which together take half of the row (a click on them, or the row's
// right-click menu on desktops).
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
    // The delegate keeps the presses on its strip from the strip's own items, so the delegate
    // hears them: which button a press is on follows from where it is ("删除", then "修改").
    readonly property real stripButtonWidth: Math.max(80, width / 4)
    function buttonAt(x) {
        if (swipe.position >= 0 || x < width - 2 * stripButtonWidth)
            return ""
        return x < width - stripButtonWidth ? "删除" : "修改"
    }
    readonly property string pressedButton: stripTap.pressed ? buttonAt(stripTap.point.position.x) : ""
    onClicked: if (swipe.position === 0) row.opened()
    TapHandler {
        id: stripTap
        enabled: row.swipe.position < 0
        onTapped: function (eventPoint) {
            const button = row.buttonAt(eventPoint.position.x)
            if (button !== "")
                row.act(button)
        }
    }

    function act(action) {
        if (action === "修改") {
            row.swipe.close()
            row.renameAsked()
        } else {
            row.deleteAsked()
        }
    }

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

    // The menu key or Shift+F10 opens the row's menu from the keyboard.
    Keys.onMenuPressed: row.openMenu()
    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
            event.accepted = true
            row.openMenu()
        }
    }
    function openMenu() {
        if (Platform.isDesk)
            sessionMenu.popup(row, row.width / 3, row.height / 2)
    }
    Menu {
        id: sessionMenu
        objectName: "sessionMenu"
        MenuItem { text: "修改"; onTriggered: row.act("修改") }
        MenuItem { text: "删除"; onTriggered: row.act("删除") }
        MenuItem {
            objectName: "sessionExport"
            text: "导出"
            onTriggered: Export.exportSession(row.sessionId, row.title)
        }
    }
    ContextMenuRegion {
        enabled: Platform.isDesk
        menu: sessionMenu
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
        // The delegate takes the presses on its strip (see onClicked).
        Rectangle {
            objectName: "strip-删除"
            width: row.stripButtonWidth
            height: parent.height
            color: row.pressedButton === "删除" ? Qt.darker(Theme.red, 1.2) : Theme.red
            Text { anchors.centerIn: parent; text: "删除"; color: "white"; font.family: Theme.fontFamily; font.pixelSize: 14 }
        }
        Rectangle {
            objectName: "strip-修改"
            width: row.stripButtonWidth
            height: parent.height
            color: row.pressedButton === "修改" ? Qt.darker(Theme.primary, 1.2) : Theme.primary
            Text { anchors.centerIn: parent; text: "修改"; color: "white"; font.family: Theme.fontFamily; font.pixelSize: 14 }
        }
    }
    // qmllint enable unqualified
}
