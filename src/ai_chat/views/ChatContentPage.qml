pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// The conversation list. It follows new content by the chat page's rule (ChatPage.followRequested:
// not while the user has scrolled up from a question still waiting for its answer), jumps to the
// end once shown, when the window changes size and when the input gets focus. Whether the user is
// at the end changes only when the view scrolls; while at the end, rows that grow (a streaming
// answer, rows laid out after a jump) and a shorter view keep the end in view. Select mode and the
// input bar's height never move a list the user has scrolled up.
ListView {
    id: list
    objectName: "chatList"
    property bool selectMode: false
    // What covers the bottom of the list (the mode switches): the end stays clear of it.
    property real coveredBottom: 0
    // The find bar's search: its matches are marked in the rows.
    property ConversationFind find: null
    readonly property alias itemMenu: itemMenu
    // Set while the list moves itself, so its own jumps are not taken for the user's scroll.
    property bool jumping: false
    readonly property int windowWidth: Window.width
    readonly property int windowHeight: Window.height

    model: ChatMessages
    clip: true
    spacing: 15
    topMargin: 16
    bottomMargin: 40 + coveredBottom
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 800
    ScrollBar.vertical: ScrollBar { id: bar }

    function jumpToEnd() {
        if (count === 0)
            return
        toEnd()
        ChatPage.atBottom = true
        settle.left = 10
        settle.restart()
    }
    // The view's own jump to the end leaves the bottom margin below the view.
    function toEnd() {
        jumping = true
        positionViewAtEnd()
        if (belowView() > 0)
            contentY += belowView()
        jumping = false
    }
    function belowView() {
        return contentHeight + originY + bottomMargin - (contentY + height)
    }
    // The scroll attempt: only when there is content below the view.
    function followToEnd() {
        if (count > 0 && !moving && belowView() > 1)
            jumpToEnd()
    }
    // A message chosen in the history search: in the middle of the view and lit for a moment. The
    // list stops following the end until the user comes back to it.
    function showMessage(row) {
        if (row < 0 || row >= count)
            return
        jumping = true
        ChatPage.atBottom = false
        positionViewAtIndex(row, ListView.Center)
        jumping = false
        flash.light(row)
    }
    readonly property alias flash: flash
    MessageFlash {
        id: flash
        list: list
    }
    function openMenuAt(row) {
        if (row === count - 1)
            jumpToEnd()
        const target = itemAtIndex(row)
        if (!target)
            return
        itemMenu.target = target
        itemMenu.popup(target, target.width / 3, 20)
    }
    function updateAtBottom() {
        ChatPage.atBottom = contentY + height + 2 >= contentHeight + originY + bottomMargin
    }
    function keepEnd() {
        if (ChatPage.atBottom && !moving)
            stick.restart()
    }
    // Only the user's scroll (drag, flick, wheel, scroll bar) leaves the end; the list's own
    // layout after a jump may move the view too, and then it only finds the end again.
    onContentYChanged: {
        if (moving || bar.pressed)
            updateAtBottom()
        else if (!jumping && contentY + height + 2 >= contentHeight + originY + bottomMargin)
            ChatPage.atBottom = true
    }
    onMovementEnded: updateAtBottom()
    onContentHeightChanged: keepEnd()
    onHeightChanged: keepEnd()
    onWindowWidthChanged: jumpToEnd()
    onWindowHeightChanged: jumpToEnd()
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
    // A frame later, when the rows that grew have their heights.
    Timer {
        id: stick
        interval: 0
        onTriggered: if (ChatPage.atBottom) list.followToEnd()
    }
    // A jump lands on rows whose heights were estimates; the next frames lay them out and the
    // end moves: jump again until it stays.
    Timer {
        id: settle
        property int left: 0
        interval: 16
        repeat: true
        onTriggered: {
            if (!ChatPage.atBottom || list.moving || list.belowView() <= 1 || --left <= 0) {
                stop()
                return
            }
            list.toEnd()
        }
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
            text: "复制思考过程"
            visible: itemMenu.target !== null && itemMenu.target.reasoning !== ""
            height: visible ? implicitHeight : 0
            onTriggered: ChatPage.copy(itemMenu.target.reasoning)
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
        findQuery: list.find ? list.find.query : ""
        findAt: list.find && list.find.currentRow === index ? list.find.currentStart : -1
        // Rows kept in the cache buffer above or below the view hold no browser.
        cardActive: y + height > list.contentY && y < list.contentY + list.height
    }
}
