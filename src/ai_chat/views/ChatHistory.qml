pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Xingyu.Components
import Xingyu.AiChat

// "历史会话": the saved sessions; swipe a row to rename or delete it, tap it to open it. The menu
// backs up, restores and clears all history. The field above the list searches the messages of
// every session; while it holds a query, the results take the list's place.
Rectangle {
    id: root
    AnalyticsPage { page: "history_log"; active: root.visible }
    color: Theme.scaffold
    property var openRow: null
    // Opened to search (Ctrl+Shift+F): the field takes the keyboard at once. Back from a result,
    // the keyboard is in the results again.
    property bool searchOnOpen: false
    StackView.onActivated: {
        if (root.searchOnOpen) {
            root.searchOnOpen = false
            root.focusSearch()
        } else if (results.visible && results.count > 0) {
            // After the page that goes has let its focus go.
            Qt.callLater(results.forceActiveFocus) // qmllint disable type
        }
    }

    function focusSearch() {
        searchField.forceActiveFocus()
        searchField.selectAll()
    }
    // The window's shortcuts while this page is on top: Ctrl+F and Ctrl+Shift+F search.
    function command(name) {
        if (name === "find" || name === "searchHistory")
            root.focusSearch()
    }
    // A saved session opens in its page, the working session in the chat, at the message.
    function openResult(result) {
        if (result.working) {
            HistorySearch.showInChat(result.index)
            Navigator.pop()
            return
        }
        Navigator.push(Qt.resolvedUrl("HistoryChat.qml"), "right2left", -1, {
            sessionId: result.sessionId,
            title: result.title,
            target: { id: result.messageId, generateId: result.generateId, createAt: result.createAt }
        })
    }

    function closeRows() {
        if (openRow)
            openRow.swipe.close()
        openRow = null
    }
    // A click anywhere but on the open row's buttons closes them (at: in this page's coordinates).
    function tappedAt(at) {
        const row = root.openRow
        if (!row)
            return
        // The strip lies at the row's right end, as wide as the row is moved.
        const corner = row.mapToItem(root, 0, 0)
        const x = at.x - corner.x
        const y = at.y - corner.y
        const stripLeft = row.width + row.swipe.position * row.width
        if (x < stripLeft || x > row.width || y < 0 || y > row.height)
            root.closeRows()
    }
    TapHandler {
        onTapped: function (eventPoint) { root.tappedAt(eventPoint.position) }
    }

    CustomAppBar {
        id: bar
        width: parent.width
        title: "历史会话"
        showBack: true
        onBack: Navigator.pop()
        actions: [
            ActionArea {
                objectName: "historyMenu"
                width: 24
                height: 24
                label: "更多"
                onClicked: menu.popup()
                onMenuRequested: menu.popup()
                Icon { anchors.centerIn: parent; name: Icons.more; size: 24 }
                Menu {
                    id: menu
                    MenuItem {
                        text: "备份数据"
                        visible: !Platform.isIOS
                        height: visible ? implicitHeight : 0
                        onTriggered: root.askBackup()
                    }
                    MenuItem {
                        text: "恢复数据"
                        onTriggered: if (History.menuAllowed()) restoreDialog.open()
                    }
                    MenuItem {
                        text: "清空历史"
                        onTriggered: if (History.menuAllowed()) clearDialog.open()
                    }
                }
            },
            WindowButtons { visible: Platform.isDesk }
        ]
    }

    // Used by the screen tour.
    function findRow(index) {
        return list.itemAtIndex(index)
    }
    function openSession(index) {
        const row = list.itemAtIndex(index) as SessionItem
        if (row)
            row.opened()
    }
    function pressStrip(index, action) {
        const row = list.itemAtIndex(index) as SessionItem
        if (row)
            row.act(action)
    }
    function closeRename() {
        renameDialog.close()
    }
    function openRestore() {
        restoreDialog.open()
    }

    function askBackup() {
        if (!History.menuAllowed() || !History.backupAvailable())
            return
        if (History.needsStoragePermission()) {
            permissionDialog.open()
            return
        }
        openBackupDialog()
    }
    // Runs a database action from a dialog: its button stays busy and the dialog open until the
    // action has ended, then the dialog closes. A promise-like for the dialog kit's button.
    function untilFinished(start, dialog) {
        const pending = {
            settled: false,
            callbacks: [],
            then: function (callback) {
                if (pending.settled)
                    callback()
                else
                    pending.callbacks.push(callback)
            }
        }
        const finished = function () {
            History.actionFinished.disconnect(finished)
            pending.settled = true
            dialog.close()
            for (const callback of pending.callbacks)
                callback()
        }
        History.actionFinished.connect(finished)
        start()
        return pending
    }
    function openBackupDialog() {
        backupDialog.content = History.backupNotice()
        backupDialog.open()
    }

    Rectangle {
        id: searchBar
        anchors.top: bar.bottom
        width: parent.width
        height: 52
        color: Theme.scaffold
        TextField {
            id: searchField
            objectName: "historySearchField"
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 8
            anchors.bottomMargin: 4
            placeholderText: "搜索聊天记录"
            Accessible.name: "搜索聊天记录"
            ToolTip.visible: hovered && Platform.isDesk
            ToolTip.delay: 600
            ToolTip.text: "搜索聊天记录（Ctrl+Shift+F）"
            selectByMouse: true
            rightPadding: clearSearch.visible ? 36 : 12
            font.family: Theme.fontFamily
            font.pixelSize: 14
            onTextChanged: searchDelay.restart()
            function searchNow() {
                searchDelay.stop()
                HistorySearch.query = text
            }
            Keys.onEscapePressed: function (event) {
                event.accepted = text !== ""
                text = ""
                searchNow()
            }
            Keys.onReturnPressed: searchField.toResults()
            Keys.onEnterPressed: searchField.toResults()
            Keys.onDownPressed: searchField.toResults()
            function toResults() {
                searchNow()
                if (results.count === 0)
                    return
                results.currentIndex = 0
                results.forceActiveFocus()
            }
            ActionArea {
                id: clearSearch
                objectName: "clearSearch"
                visible: searchField.text !== ""
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                label: "清除搜索"
                onClicked: {
                    searchField.text = ""
                    searchField.searchNow()
                    searchField.forceActiveFocus()
                }
                Icon { anchors.centerIn: parent; name: Icons.close; size: 18; color: Theme.grey }
            }
        }
        Timer {
            id: searchDelay
            interval: 200
            onTriggered: HistorySearch.query = searchField.text
        }
    }

    // While the index is still being filled after an update, results may be missing.
    Text {
        id: indexingHint
        visible: results.visible && !HistorySearch.complete
        anchors.top: searchBar.bottom
        height: visible ? 24 : 0
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "正在整理聊天记录，结果可能不完整"
        color: Theme.grey
        font.family: Theme.fontFamily
        font.pixelSize: 12
    }

    ListView {
        id: results
        objectName: "searchResults"
        visible: searchField.text.trim() !== ""
        anchors.top: indexingHint.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        z: 1
        clip: true
        model: HistorySearch
        keyNavigationEnabled: true
        activeFocusOnTab: true
        boundsBehavior: Flickable.StopAtBounds
        Accessible.role: Accessible.List
        Accessible.name: "搜索结果"
        ScrollBar.vertical: ScrollBar {}
        Keys.onReturnPressed: if (currentItem) (currentItem as SearchResultItem).chosen()
        Keys.onEnterPressed: if (currentItem) (currentItem as SearchResultItem).chosen()
        Keys.onUpPressed: function (event) {
            if (currentIndex <= 0)
                searchField.forceActiveFocus()
            else
                decrementCurrentIndex()
        }
        Keys.onEscapePressed: searchField.forceActiveFocus()
        delegate: SearchResultItem {
            id: result
            required property var sessionId
            required property var messageId
            required property string generateId
            required property var createAt
            required property bool working
            width: results.width
            highlighted: ListView.isCurrentItem && results.activeFocus
            onChosen: root.openResult(result)
        }
        Text {
            visible: results.count === 0 && !searchDelay.running
            anchors.centerIn: parent
            text: "没有找到相关消息"
            color: Theme.grey
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
    }

    Text {
        visible: list.count === 0 && !results.visible
        anchors.centerIn: parent
        horizontalAlignment: Text.AlignHCenter
        text: "暂无历史会话\n可在首页右上角保存对话"
        color: Theme.grey
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }

    ListView {
        id: list
        objectName: "sessionList"
        visible: !results.visible
        anchors.top: searchBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        topMargin: 8
        clip: true
        model: History.sessions
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        onMovementStarted: root.closeRows()
        // The list keeps the presses on its free space from the page.
        TapHandler {
            onTapped: function (eventPoint) { root.tappedAt(list.mapToItem(root, eventPoint.position)) }
        }
        delegate: SessionItem {
            id: item
            width: list.width
            swipe.onOpened: {
                if (root.openRow && root.openRow !== item)
                    root.openRow.swipe.close()
                root.openRow = item
            }
            onPressed: if (root.openRow && root.openRow !== item) root.closeRows()
            onOpened: Navigator.push(Qt.resolvedUrl("HistoryChat.qml"), "right2left", -1,
                                     { sessionId: item.sessionId, title: item.title })
            onRenameAsked: {
                root.openRow = null
                renameDialog.sessionId = item.sessionId
                renameDialog.openWith(item.title)
            }
            onDeleteAsked: {
                deleteDialog.sessionId = item.sessionId
                deleteDialog.open()
            }
        }
    }

    MessageInputDialog {
        id: renameDialog
        objectName: "renameDialog"
        property var sessionId: -1
        title: "修改会话"
        message: "请输入新的会话标题"
        hint: "输入对话标题"
        confirmTask: function (text) {
            return root.untilFinished(function () { History.rename(renameDialog.sessionId, text) }, renameDialog)
        }
    }
    MessageDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        property var sessionId: -1
        title: "删除提示"
        content: "删除会话，同时会清空该会话的对话记录，是否确定删除!"
        confirmTask: function () {
            root.closeRows()
            return root.untilFinished(function () { History.remove(deleteDialog.sessionId) }, deleteDialog)
        }
    }
    MessageDialog {
        id: permissionDialog
        objectName: "permissionDialog"
        title: "读取权限"
        content: "备份数据需要开启 SD 卡访问权限，点击确定将进入授权界面。"
        confirmTask: function () { History.requestStoragePermission() }
        Connections {
            target: History
            function onStoragePermissionFinished(granted) {
                permissionDialog.close()
                if (granted)
                    root.openBackupDialog()
            }
        }
    }
    MessageDialog {
        id: backupDialog
        title: "备份历史"
        confirmTask: function () { History.confirmBackup() }
        Connections {
            target: History
            function onBackupFinished(close) { if (close) backupDialog.close() }
        }
    }
    MessageDialog {
        id: restoreDialog
        title: "恢复提示"
        content: "点击确定，将会进入备份文件选择界面。选择后，将会将备份内容全部导入本地数据。"
        confirmTask: function () {
            restoreDialog.close()
            History.restore()
        }
    }
    MessageDialog {
        id: clearDialog
        objectName: "clearDialog"
        title: "清空提示"
        content: "点击确定，将会清除所有本地历史数据，数据无法恢复，建议先进行数据备份。"
        confirmTask: function () {
            return root.untilFinished(function () { History.clearAll() }, clearDialog)
        }
    }
    FileDialog {
        id: fileDialog
        property bool answered: false
        onAccepted: {
            answered = true
            History.answerPath(decodeURIComponent(String(selectedFile).replace(/^file:\/\//, "")))
        }
        onRejected: if (!answered) History.dismissPath()
    }
    Connections {
        target: History
        function onFileRequested(title, startFolder) {
            fileDialog.title = title
            if (startFolder !== "")
                fileDialog.currentFolder = "file://" + startFolder
            fileDialog.answered = false
            fileDialog.open()
        }
    }

    // The import runs in steps; the window keeps drawing and shows how far it is.
    Popup {
        id: restoring
        objectName: "restoreProgress"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 260
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: History.restoring
        padding: 20
        background: Rectangle { radius: Theme.dialogRadius; color: "white" }
        contentItem: Column {
            spacing: 10
            Text {
                text: "正在恢复数据… " + Math.round(History.restoreProgress * 100) + "%"
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            ProgressBar {
                width: 220
                value: History.restoreProgress
            }
        }
    }
}
