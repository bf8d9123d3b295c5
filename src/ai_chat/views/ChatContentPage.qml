pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// The conversation list. It follows new content by the chat page's rule (ChatPage.followRequested:
// not while the user has scrolled up from a question still waiting for its answer), jumps to the
// end once shown, on a resize and when the input gets focus.
ListView {
    id: list
    property bool selectMode: false
    readonly property alias itemMenu: itemMenu

    model: ChatMessages
    clip: true
    spacing: 15
    topMargin: 16
    bottomMargin: 40
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 800
    ScrollBar.vertical: ScrollBar {}

    function jumpToEnd() {
        if (count > 0)
            positionViewAtEnd()
    }
    // The scroll attempt: only when there is content below the view.
    function followToEnd() {
        if (count > 0 && contentY + height < contentHeight + originY + bottomMargin - 1)
            positionViewAtEnd()
    }
    function openMenuAt(row) {
        if (row === count - 1)
            positionViewAtEnd()
        const target = itemAtIndex(row)
        if (!target)
            return
        itemMenu.target = target
        itemMenu.popup(target, target.width / 3, 20)
    }
    function updateAtBottom() {
        ChatPage.atBottom = contentY + height + 2 >= contentHeight + originY + bottomMargin
    }
    onContentYChanged: updateAtBottom()
    onContentHeightChanged: updateAtBottom()
    onHeightChanged: jumpToEnd()
    // Qt 6.4's lint takes Qt.callLater for a property; it is a method.
    Component.onCompleted: Qt.callLater(jumpToEnd) // qmllint disable type

    Connections {
        target: ChatPage
        function onFollowRequested() { follow.restart() }
    }
    Timer {
        id: follow
        interval: 50
        onTriggered: list.followToEnd()
    }

    // One cursor blink for the whole list, running only while an answer is on its way.
    Timer {
        id: blink
        property bool on: true
        interval: 800
        repeat: true
        running: ChatPage.busy
        onTriggered: on = !on
        onRunningChanged: on = true
    }

    // One item menu for the whole list; the item that opens it becomes its target.
    Menu {
        id: itemMenu
        objectName: "itemMenu"
        property var target: null
        width: 140
        font.family: Theme.fontFamily
        font.pixelSize: 14
        background: Rectangle {
            radius: Theme.menuRadius
            color: "white"
            border.color: Theme.divider
        }
        MenuItem {
            text: "复制"
            onTriggered: ChatPage.copy(ChatMessages.text(itemMenu.target.index))
        }
        MenuItem {
            text: "多选"
            onTriggered: ChatMessages.startSelect(itemMenu.target.index)
        }
        MenuItem {
            text: "删除"
            visible: itemMenu.target !== null && (itemMenu.target.isSystem || itemMenu.target.subType === 0)
            height: visible ? implicitHeight : 0
            onTriggered: ChatMessages.remove(itemMenu.target.index)
        }
        MenuItem {
            text: "消息详情"
            onTriggered: itemMenu.target.openDetail()
        }
    }

    delegate: ChatItem {
        width: list.width
        selectMode: list.selectMode
        cursorOn: blink.on
        menu: itemMenu
        // Rows kept in the cache buffer above or below the view hold no browser.
        cardActive: y + height > list.contentY && y < list.contentY + list.height
    }
}
