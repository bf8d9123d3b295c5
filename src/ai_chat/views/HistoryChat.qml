pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// One saved session, read-only: its messages as in the chat, select mode for a picture, and the
// menu that brings it back into the chat ("使用对话") or exports it ("导出分享").
Rectangle {
    id: root
    AnalyticsPage { page: "read_history_log"; active: root.visible }
    property var sessionId: -1
    property string title: ""
    // A search result opened here: {id, generateId, createAt} of the message to scroll to.
    property var target: null
    readonly property alias chat: chat
    readonly property alias flash: flash
    color: Theme.scaffold

    // Under the menu icon (the screen tour; a tap opens it where the pointer is).
    function openMenu() {
        menu.popup(-menu.width + 24, 24)
    }
    function closeMenu() {
        menu.close()
    }
    // Ctrl+F: the find bar over the messages.
    function openFind() {
        findBar.open()
    }

    HistorySession {
        id: chat
        sessionId: root.sessionId
        onLoadedChanged: if (loaded) Qt.callLater(root.showTarget) // qmllint disable type
    }
    Component.onCompleted: if (chat.loaded) Qt.callLater(root.showTarget) // qmllint disable type
    function showTarget() {
        if (!root.target)
            return
        const row = chat.rowOf(root.target.id, root.target.generateId, root.target.createAt)
        root.target = null
        if (row < 0)
            return
        list.positionViewAtIndex(row, ListView.Center)
        flash.light(row)
    }

    CustomAppBar {
        id: bar
        width: parent.width
        title: root.title
        showBack: true
        onBack: Navigator.pop()
        actions: [
            Text {
                objectName: "cancelSelect"
                visible: chat.selectMode
                text: chat.cancelText
                color: Theme.primary
                font.family: Theme.fontFamily
                font.pixelSize: 14
                TapHandler { onTapped: chat.cancelSelect() }
            },
            Icon {
                visible: !chat.selectMode
                name: Icons.more
                size: 24
                TapHandler { onTapped: menu.popup() }
                Menu {
                    id: menu
                    MenuItem {
                        id: useEntry
                        text: "使用对话"
                        contentItem: MenuLine { glyph: Icons.useChat; label: useEntry.text }
                        onTriggered: if (chat.menuAllowed()) useDialog.open()
                    }
                    MenuItem {
                        id: shareEntry
                        text: "导出分享"
                        contentItem: MenuLine { glyph: Icons.share; label: shareEntry.text }
                        onTriggered: if (chat.menuAllowed()) chat.share()
                    }
                    MenuItem {
                        id: exportEntry
                        objectName: "sessionPageExport"
                        text: "导出"
                        contentItem: MenuLine { glyph: Icons.share; label: exportEntry.text }
                        onTriggered: Export.exportSession(root.sessionId, root.title)
                    }
                }
            },
            WindowButtons { visible: Platform.isDesk }
        ]
    }


    // A menu entry: its glyph, then its text.
    component MenuLine: Row {
        id: line
        property string glyph
        property string label
        spacing: 8
        Icon { name: line.glyph; size: 18; color: Theme.grey; anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: line.label
            font.family: Theme.fontFamily
            font.pixelSize: 14
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    FindBar {
        id: findBar
        objectName: "sessionFindBar"
        anchors.top: bar.bottom
        width: parent.width
        model: chat.messages
        list: list
    }
    ListView {
        id: list
        anchors.top: findBar.bottom
        anchors.bottom: pictureButton.visible ? pictureButton.top : parent.bottom
        width: parent.width
        model: chat.messages
        clip: true
        spacing: 14
        topMargin: 16
        bottomMargin: Platform.isDesk ? 40 : 10
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 800
        ScrollBar.vertical: ScrollBar {}
        delegate: ChatItem {
            width: list.width
            listModel: chat
            readOnly: true
            selectMode: chat.selectMode
            menu: itemMenu
            findQuery: findBar.find.query
            findAt: findBar.find.currentRow === index ? findBar.find.currentStart : -1
            cardActive: y + height > list.contentY && y < list.contentY + list.height
        }
    }

    MessageFlash {
        id: flash
        list: list
    }

    // The items' menu: no "删除" on a saved session.
    Menu {
        id: itemMenu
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
            onTriggered: ChatPage.copy(chat.text(itemMenu.target.index))
        }
        MenuItem {
            text: "复制思考过程"
            visible: itemMenu.target !== null && itemMenu.target.reasoning !== ""
            height: visible ? implicitHeight : 0
            onTriggered: ChatPage.copy(itemMenu.target.reasoning)
        }
        MenuItem {
            text: "多选"
            onTriggered: chat.select(itemMenu.target.index)
        }
        MenuItem {
            text: "消息详情"
            onTriggered: itemMenu.target.openDetail()
        }
    }

    // The picture of the selection, in list order.
    PictureGenButton {
        id: pictureButton
        visible: chat.selectMode
        anchors.bottom: parent.bottom
        width: parent.width
        messages: chat.selectedCount >= 0 ? chat.selectedMessages() : []
        onExportAsked: Export.exportSessionSelection(chat, root.title)
    }

    MessageDialog {
        id: useDialog
        title: "使用对话"
        content: "点击确定，会将首页对话界面内容替换为当前历史记录，是否继续？"
        confirmTask: function () { chat.useSession() }
        Connections {
            target: chat
            function onActionFinished() { useDialog.close() }
        }
    }
}
