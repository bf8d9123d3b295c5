import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat

// Not bound (pragma ComponentBehavior: Bound): Qt 6.4's Loader makes its item in a context of its
// own, which a bound component refuses; unbound, qmllint does not see this file's ids from inside
// its components, delegates and inline components.
// qmllint disable unqualified

// One message: the user's question on the right; answers and the app's own messages on the left
// under the logo, with their buttons under the bubble. Answers being asked for or streaming show
// the cursor and "停止发送" and have no menu.
Item {
    id: root
    required property int index
    required property string generateId
    required property int type
    required property string status
    required property int subType
    required property string content
    required property int cost
    required property int multiple
    required property bool selected
    required property bool isLast
    required property bool isLastReal
    required property string head
    required property string end
    // A finished generated page's local file, shown inline on phones.
    required property string cardPage
    // An answer still streaming: its growing text, which the item shows in place of `content`
    // (only read when the row is made, so a piece does not copy the answer).
    required property var stream
    // Shown but refused by the local store: the text stays, with a notice that it was not saved.
    required property bool notStored
    // A reasoning model's thinking (shown above the answer), how long it took, and whether the
    // model is still thinking (streaming, no answer text yet).
    required property string reasoning
    required property int reasoningSeconds
    required property bool thinking
    // The thinking of an answer still streaming, as it grows (read in place of `reasoning`).
    required property var reasoningStream
    property bool selectMode: false
    // The list the item acts on (select, text, detail): the chat page's, or a saved session's.
    property var listModel: ChatMessages
    // A saved session's item: the detail opens for every finished message.
    property bool readOnly: false
    // Whether the row is in the view: the page's browser view lives only then.
    property bool cardActive: true
    // The list's one shared 800 ms blink.
    property bool cursorOn: true
    // The list's one item menu.
    property Menu menu: null
    // The find bar's query, and where its current match starts in `content` (-1: not in this row).
    property string findQuery: ""
    property int findAt: -1

    readonly property string notStoredText: "未能保存：无法写入本地数据，这条回答只显示在屏幕上，重启后不会保留。"
    readonly property bool isQuestion: type === 0
    readonly property bool isSystem: type === 2
    readonly property bool isAnswer: !isQuestion && !isSystem
    readonly property bool running: status === "waiting" || status === "start" || (status === "typing" && isAnswer)
    readonly property bool loading: running && (rendered ? blocksSeen === 0 : segments.empty)
    // "对话中渲染 Markdown": a finished or streaming answer drawn as Markdown rows; an open block too
    // long to parse per piece streams as plain text until the answer ends.
    readonly property bool markdownWanted: ChatPage.markdownInChat && isAnswer && status !== "error" && !showsCard
                                           && head === "" && end === ""
    readonly property bool rendered: markdownWanted && !answerBlocks.oversized
    // The rows of answerBlocks (a model's count is not a property).
    property int blocksSeen: 0
    // A notice of private mode: its "这里" opens the key panel.
    readonly property bool showsCard: !Platform.isDesk && isAnswer && cardPage !== ""
    readonly property bool keyNotice: isSystem && status === "success" && content.startsWith("当前你处于")
    // Three quarters of the row on desktops; never past the row's margins, the picture and the check.
    readonly property real bubbleMax: Math.min(width * (Platform.isDesk ? 0.75 : 0.8),
                                               width - (selectMode ? 44 : 20) - 20 - 44)

    // When the stop control and the buttons under the bubble last took each other's place: a
    // click meant for the one that went lands on the other, so both ignore clicks for 500 ms.
    property double swappedAt: 0
    onRunningChanged: swappedAt = Date.now()
    Component.onCompleted: if (running) swappedAt = Date.now()
    function justSwapped() {
        return Date.now() - swappedAt < 500
    }

    // The list the row is in, and where its settled segments start in the row.
    readonly property Flickable listView: ListView.view
    readonly property real settledY: row.y + bubbleColumn.y + bubble.y + column.y + settledColumn.y

    // The widest settled segment: with the tail's, what the bubble is sized to.
    property real settledWidth: 0

    implicitHeight: row.implicitHeight
    height: implicitHeight

    // A row of the list for the keyboard and screen readers: Tab reaches it, Enter opens its detail,
    // the Menu key or Shift+F10 its menu, Space (in select mode) selects it.
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: (isQuestion ? "我: " : isSystem ? "提示: " : "星屿: ") + content + (notStored ? "\n" + notStoredText : "")
    Accessible.selectable: selectMode
    Accessible.selected: selected
    Keys.onReturnPressed: if (root.status === "success") root.openDetail()
    Keys.onEnterPressed: if (root.status === "success") root.openDetail()
    Keys.onSpacePressed: if (root.selectMode) root.listModel.select(root.index)
    Keys.onMenuPressed: root.openMenu()
    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
            event.accepted = true
            root.openMenu()
        }
    }
    function openMenu() {
        if (!root.menu || root.running)
            return
        root.menu.target = root
        root.menu.popup(root, root.width / 3, 20)
    }
    Rectangle {
        z: 100
        anchors.fill: parent
        visible: root.activeFocus
        color: "transparent"
        radius: 4
        border.width: 2
        border.color: Theme.primary
    }

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/\n/g, "<br>")
    }
    function shownText() {
        if (root.isAnswer && root.status === "error" && !root.notStored)
            return "发生异常: " + root.content + " !"
        if (root.head !== "")
            return root.head + "\n\n" + root.content
        if (root.end !== "")
            return root.content + "\n\n" + root.end
        return root.content
    }
    // Where `content` starts in the shown text.
    function contentOffset() {
        return root.isAnswer && root.status === "error" ? 6 : root.head !== "" ? root.head.length + 2 : 0
    }
    // The current match's top in the row.
    function matchY() {
        for (let i = 0; i <= pieces.count; ++i) {
            const slot = i < pieces.count ? pieces.itemAt(i) : null
            const piece = i < pieces.count ? (slot ? slot.piece : null) : body
            const y = piece ? piece.matchY() : -1
            if (y >= 0)
                return piece.mapToItem(root, 0, y).y
        }
        return 0
    }
    function openDetail() {
        if (root.readOnly)
            root.listModel.detailOpened()
        else
            ChatPage.detailOpened()
        Navigator.push(Qt.resolvedUrl("MessageDetailPage.qml"), "fade", -1,
                       { content: root.listModel.text(root.index), reasoning: root.reasoning, cost: root.cost,
                         multiple: root.multiple })
    }

    component BodyText: ChatBodyText {
        color: root.status === "error" && !root.notStored ? Theme.red : root.isQuestion ? "white" : "#1F2329"
        query: root.keyNotice ? "" : root.findQuery
        findAt: root.findAt < 0 ? -1 : root.findAt + root.contentOffset()
        onDoubleTapped: root.doubleTapped()
    }
    function doubleTapped() {
        if (!root.selectMode && root.status === "success" && (root.readOnly || !(root.isAnswer && root.subType === 600)))
            root.openDetail()
    }
    AnswerBlocks {
        id: answerBlocks
        objectName: "answerBlocks"
        stream: root.markdownWanted ? root.stream : null
        markdown: root.markdownWanted ? root.content : ""
        onRowsInserted: root.blocksSeen = rowCount()
        onRowsRemoved: root.blocksSeen = rowCount()
        onModelReset: root.blocksSeen = rowCount()
    }
    TextSegments {
        id: segments
        objectName: "textSegments"
        text: root.keyNotice || root.rendered ? "" : root.shownText()
        stream: root.rendered ? null : root.stream
        // A paragraph long enough to be cut fills the widest bubble.
        font: body.font
        layoutWidth: Math.max(0, root.bubbleMax - 24)
        // Text items for a screen above and below the view (all of them outside a list).
        viewTop: root.listView ? root.listView.contentY - root.y - root.settledY - root.listView.height : -Infinity
        viewBottom: root.listView ? root.listView.contentY - root.y - root.settledY + 2 * root.listView.height : Infinity
        onModelAboutToBeReset: root.settledWidth = 0
    }

    // Select mode: a check in front of every message; a tap anywhere on the row toggles it.
    Rectangle {
        id: check
        visible: root.selectMode
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        radius: 10
        border.color: root.selected ? Theme.primary : Theme.grey
        color: root.selected ? Theme.primary : "transparent"
        Icon { anchors.centerIn: parent; name: Icons.check; size: 16; color: "white"; visible: root.selected }
    }
    TapHandler {
        enabled: root.selectMode
        onTapped: root.listModel.select(root.index)
    }

    RowLayout {
        id: row
        enabled: !root.selectMode
        layoutDirection: root.isQuestion ? Qt.RightToLeft : Qt.LeftToRight
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.selectMode ? 44 : 20
        anchors.rightMargin: 20
        spacing: 8

        Item {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            AuthUserAvatar { visible: root.isQuestion; size: 36 }
            Image {
                visible: !root.isQuestion
                width: 36
                height: 36
                sourceSize.width: 72
                sourceSize.height: 72
                source: "image://xy/logo"
            }
        }
        Column {
            id: bubbleColumn
            Layout.alignment: Qt.AlignTop
            spacing: 6
            Rectangle {
                id: bubble
                width: root.showsCard || root.rendered ? root.bubbleMax
                     : Math.min(root.bubbleMax, Math.max(root.loading ? 0 : Math.max(body.implicitWidth, root.settledWidth),
                                                         thinkingBlock.visible ? thinkingBlock.implicitTextWidth : 0,
                                                         stopRow.visible ? stopRow.implicitWidth : 0,
                                                         notStoredNotice.visible ? notStoredNotice.implicitWidth : 0, 8) + 24)
                height: column.implicitHeight + 20
                radius: 8
                color: root.isQuestion ? Theme.primary : "white"

                Column {
                    id: column
                    x: 12
                    y: 10
                    width: bubble.width - 24
                    spacing: 6
                    ThinkingBlock {
                        id: thinkingBlock
                        objectName: "thinkingBlock"
                        visible: root.isAnswer && (root.thinking || root.reasoning !== "")
                        width: parent.width
                        maxTextWidth: Math.max(0, root.bubbleMax - 24)
                        reasoning: root.reasoning
                        stream: root.reasoningStream
                        seconds: root.reasoningSeconds
                        thinking: root.thinking
                    }
                    // Settled segments of a long text, then the growing tail (or the whole of a
                    // short one) in `body`: a streamed piece lays out only the tail again.
                    Column {
                        visible: !root.loading && !root.showsCard && !root.rendered
                        width: parent.width
                        id: settledColumn
                        Repeater {
                            id: pieces
                            model: segments
                            // A segment far from the view is an empty row of its height; its text
                            // item is made as it comes near (or holds the find bar's match).
                            Item {
                                id: placeholder
                                required property int index
                                required property int segmentStart
                                required property int segmentLength
                                required property real segmentHeight
                                required property real segmentWidth
                                required property bool near
                                readonly property ChatBodyText piece: pieceLoader.item as ChatBodyText
                                readonly property int matchAt: root.findAt < 0 ? -1 : root.findAt + root.contentOffset()
                                width: parent ? parent.width : 0
                                height: segmentHeight
                                Component.onCompleted: root.settledWidth = Math.max(root.settledWidth, segmentWidth)
                                onSegmentWidthChanged: root.settledWidth = Math.max(root.settledWidth, segmentWidth)
                                function tell() {
                                    if (piece)
                                        segments.setMeasuredHeight(index, piece.implicitHeight)
                                }
                                onSegmentHeightChanged: tell()
                                Loader {
                                    id: pieceLoader
                                    width: parent.width
                                    active: placeholder.near || (placeholder.matchAt >= placeholder.segmentStart
                                                                 && placeholder.matchAt < placeholder.segmentStart + placeholder.segmentLength)
                                    sourceComponent: BodyText {
                                        text: segments.segmentText(placeholder.index)
                                        textStart: placeholder.segmentStart
                                        onImplicitHeightChanged: placeholder.tell()
                                        onImplicitWidthChanged: root.settledWidth = Math.max(root.settledWidth, implicitWidth)
                                    }
                                    onLoaded: placeholder.tell()
                                }
                            }
                        }
                        BodyText {
                            id: body
                            textStart: segments.tailStart
                            textFormat: root.keyNotice ? TextEdit.RichText : TextEdit.PlainText
                            text: root.keyNotice ? root.escaped(root.content.split("这里")[0])
                                                   + "<font color=\"#2196F3\">这里</font>"
                                                   + root.escaped(root.content.split("这里").slice(1).join("这里"))
                                                 : segments.tail
                            // The notice's "这里" opens the key panel; the whole notice is its target.
                            ActionArea {
                                objectName: "keyNoticeLink"
                                anchors.fill: parent
                                visible: root.keyNotice
                                label: root.content
                                showTip: false
                                Accessible.role: Accessible.Link
                                onClicked: keyPopup.active = true
                            }
                        }
                    }
                    // The answer as Markdown: a streamed piece rebuilds only the rows of its open block.
                    Column {
                        objectName: "answerMarkdown"
                        visible: root.rendered && !root.loading
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: root.rendered ? answerBlocks : null
                            MarkdownBlockView {
                                width: parent ? parent.width : 0
                                codeBackground: answerBlocks.codeBackground
                                codeForeground: answerBlocks.codeForeground
                                selectable: Platform.isDesk
                                fontSize: 14
                                textColor: "#1F2329"
                                headingSizes: [20, 18, 16, 15, 14, 14]
                                onCodeCopyRequested: code => ChatPage.copyCode(code)
                            }
                        }
                    }
                    // The generated page itself, keyed by its file: a new page gets a new view.
                    Loader {
                        objectName: "spellCard"
                        active: root.showsCard
                        visible: active
                        width: parent.width
                        height: active ? SpellActions.cardHeight() : 0
                        sourceComponent: Rectangle {
                            radius: 8
                            clip: true
                            color: "white"
                            border.color: Theme.divider
                            WebViewCard {
                                x: 1
                                y: 1
                                width: parent.width - 2
                                cardHeight: parent.height - 2
                                source: root.cardPage
                                isLocalFile: true
                                active: root.cardActive
                            }
                        }
                    }
                    Text {
                        id: notStoredNotice
                        objectName: "notStoredNotice"
                        visible: root.notStored
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: root.notStoredText
                        color: Theme.red
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                    Rectangle {
                        visible: root.running || (root.isSystem && (root.status === "waiting" || root.status === "start"))
                        width: 4
                        height: 16
                        color: root.cursorOn ? "black" : "transparent"
                    }
                    ActionArea {
                        id: stopRow
                        objectName: "stopSending"
                        visible: root.running && root.isAnswer
                        label: "停止发送"
                        shortcutText: "Esc"
                        onClicked: if (!root.justSwapped()) ChatPage.stop()
                        contentItem: Row {
                            spacing: 4
                            Icon { name: Icons.stop; size: 20; color: Theme.red }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "停止发送"
                                color: Theme.red
                                font.family: Theme.fontFamily
                                font.pixelSize: 10
                            }
                        }
                    }
                }
                ContextMenuRegion {
                    enabled: !root.running
                    menu: root.menu
                    onAboutToOpen: root.menu.target = root
                }
                TapHandler { onDoubleTapped: root.doubleTapped() }
            }
            Flow {
                id: buttons
                width: Math.min(root.bubbleMax, 360)
                spacing: 6
                visible: children.length > 1
                component SmallButton: ActionArea {
                    id: button
                    width: buttonText.implicitWidth + 16
                    height: 24
                    Rectangle {
                        anchors.fill: parent
                        radius: 4
                        color: "#E3E6EA"
                    }
                    Text {
                        id: buttonText
                        anchors.centerIn: parent
                        text: button.label
                        color: "#555555"
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                    }
                }
                Repeater {
                    model: root.actions()
                    SmallButton {
                        required property var modelData
                        objectName: "action-" + modelData.name
                        label: modelData.label
                        onClicked: root.act(modelData.name)
                    }
                }
            }
        }
        Item { Layout.fillWidth: true }
    }

    // The buttons under the bubble, by kind and state.
    function actions() {
        if (root.isAnswer && root.status === "success") {
            if ((root.subType === 0 || root.subType === 601) && root.isLastReal)
                return [{ name: "regenerate", label: "重新生成" }]
            if (root.subType === 600) {
                const list = [{ name: "preview", label: "完整预览" }, { name: "share", label: "分享" },
                              { name: "save", label: "保存" }]
                if (root.isLastReal && SpellActions.userChangeEnabled())
                    list.push({ name: "edit", label: "手动修改" })
                return list
            }
        }
        if (root.isSystem && root.subType === 100)
            return [{ name: "examples", label: "法术示例" }, { name: "guide", label: "使用说明" }]
        if (root.isSystem && root.subType === 700 && root.isLast)
            return [{ name: "newSpell", label: "新建法术" }]
        return []
    }
    function act(name) {
        if (root.justSwapped())
            return
        const text = root.listModel.text(root.index)
        if (name === "regenerate") ChatPage.regenerate(root.generateId)
        else if (name === "preview" && Platform.isDesk) SpellActions.openInBrowser(text)
        else if (name === "preview") SpellActions.preview(text, root.listModel.requirement(root.index))
        else if (name === "share") SpellActions.share(text, root.listModel.requirement(root.index))
        else if (name === "save") SpellActions.save(text, root.listModel.requirement(root.index))
        else if (name === "edit") SpellActions.edit(root.generateId)
        else if (name === "examples") Navigator.push(Qt.resolvedUrl("AutoCodeExamplePage.qml"), "right2left", -1,
                                                     { isRecommend: true })
        else if (name === "guide") SpellActions.openGuide()
        else if (name === "newSpell") ChatPage.newSpell()
    }

    // The key panel, made only when the notice's link is used.
    Loader {
        id: keyPopup
        active: false
        sourceComponent: KeySettingModalPopup {
            onClosed: keyPopup.active = false
        }
        onLoaded: (keyPopup.item as KeySettingModalPopup).open()
    }
}
