import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// "查找": a query over the conversation above the list, its count ("3/17"), previous and next.
// Enter goes to the next match, Shift+Enter to the previous one, Esc closes the bar and gives the
// focus back to where it was. The current match is scrolled into view in `list`.
Rectangle {
    id: root
    property var model: null
    property ListView list: null
    readonly property alias find: find
    readonly property bool active: visible
    // Where the focus was when the bar opened.
    property Item returnFocus: null
    // The list moved to show a match (the chat page then no longer follows its end).
    signal scrolled()

    visible: false
    height: visible ? 44 : 0
    color: "white"
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }

    function open() {
        if (!visible) {
            const focused = Window.activeFocusItem
            returnFocus = focused && focused !== field ? focused : null
            visible = true
        }
        field.forceActiveFocus()
        field.selectAll()
    }
    function close() {
        visible = false
        field.text = ""
        if (returnFocus)
            returnFocus.forceActiveFocus()
        returnFocus = null
    }
    // The current match in view: its row, then the match's line within it. Rows laid out after
    // the jump may move it again: it is checked for a few frames more.
    function showCurrent() {
        settle.left = 6
        settle.restart()
        place()
    }
    function place() {
        if (!list || find.currentRow < 0)
            return true
        const item = list.itemAtIndex(find.currentRow) as ChatItem
        const y = item ? item.y + item.matchY() : -1
        if (item && y >= list.contentY + 20 && y <= list.contentY + list.height - 40)
            return true
        list.positionViewAtIndex(find.currentRow, ListView.Contain)
        const shown = list.itemAtIndex(find.currentRow) as ChatItem
        if (shown) {
            const at = shown.y + shown.matchY()
            if (at < list.contentY + 20 || at > list.contentY + list.height - 40)
                list.contentY = Math.max(list.originY - list.topMargin, at - list.height / 3)
        }
        root.scrolled()
        return false
    }
    Timer {
        id: settle
        property int left: 0
        interval: 16
        repeat: true
        onTriggered: {
            root.place()
            if (--left <= 0)
                stop()
        }
    }

    ConversationFind {
        id: find
        model: root.visible ? root.model : null
        query: field.text
        onCurrentMoved: Qt.callLater(root.showCurrent) // qmllint disable type
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        spacing: 6
        TextField {
            id: field
            objectName: "findField"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - count.width - 3 * 30 - 4 * parent.spacing
            placeholderText: "在对话中查找"
            font.family: Theme.fontFamily
            font.pixelSize: 14
            Accessible.name: "在对话中查找"
            Keys.onReturnPressed: function (event) { root.step(event) }
            Keys.onEnterPressed: function (event) { root.step(event) }
            Keys.onEscapePressed: root.close()
        }
        Text {
            id: count
            objectName: "findCount"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(implicitWidth, 44)
            horizontalAlignment: Text.AlignHCenter
            text: field.text === "" ? "" : find.current + "/" + find.count
            color: field.text !== "" && find.count === 0 ? Theme.red : Theme.grey
            font.family: Theme.fontFamily
            font.pixelSize: 13
            Accessible.role: Accessible.StaticText
            Accessible.name: find.count === 0 ? "没有找到" : "第 " + find.current + " 个，共 " + find.count + " 个"
        }
        component BarButton: ActionArea {
            id: button
            property string glyph
            property real turn: 0
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            width: 30
            height: 30
            Icon { anchors.centerIn: parent; name: button.glyph; size: 20; rotation: button.turn; color: Theme.grey }
        }
        BarButton {
            objectName: "findPrevious"
            label: "上一个"
            shortcutText: "Shift+Enter"
            glyph: Icons.dropDown
            turn: 180
            enabled: find.count > 0
            onClicked: find.previous()
        }
        BarButton {
            objectName: "findNext"
            label: "下一个"
            shortcutText: "Enter"
            glyph: Icons.dropDown
            enabled: find.count > 0
            onClicked: find.next()
        }
        BarButton {
            objectName: "findClose"
            label: "关闭查找"
            shortcutText: "Esc"
            glyph: Icons.close
            onClicked: root.close()
        }
    }
    function step(event) {
        if (event.modifiers & Qt.ShiftModifier)
            find.previous()
        else
            find.next()
    }
}
