pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Xingyu.Components

// "修改法术": the code of a spell in a Markdown editor (Monokai Sublime, line numbers, fold handles
// on fenced blocks; long lines wrap, so the page only scrolls vertically). Leaving the page by the back arrow or the back key hands the current text to
// `onResult` (and `done`).
Rectangle {
    id: root
    property string text: ""
    property var onResult: null
    signal done(string text)
    color: colours.background
    focus: true

    function leave() {
        const result = colours.text()
        root.done(result)
        const handler = root.onResult
        if (typeof handler === "function")
            handler(result)
        Navigator.pop()
    }
    Keys.onBackPressed: leave()
    Keys.onEscapePressed: leave()

    CodeEditorHighlighter {
        id: colours
        document: edit.textDocument
        language: "markdown"
    }

    CustomAppBar {
        id: bar
        width: parent.width
        title: "修改法术"
        showBack: true
        onBack: root.leave()
    }

    Flickable {
        id: flick
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: Math.max(edit.contentHeight + 16, height)
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Item {
            id: gutter
            width: 80
            height: flick.contentHeight
            Rectangle { anchors.fill: parent; color: Qt.darker(colours.background, 1.15) }
            Repeater {
                model: edit.text.split("\n").length
                delegate: Item {
                    id: numbered
                    required property int index
                    readonly property rect line: edit.positionToRectangle(root.lineStart(index))
                    visible: line.height > 0
                    x: 0
                    y: edit.y + line.y
                    width: 80
                    height: line.height
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 22
                        anchors.verticalCenter: parent.verticalCenter
                        text: numbered.index + 1
                        color: "#75715e"
                        font.family: Theme.monoFamily
                        font.pixelSize: 13
                    }
                }
            }
            Repeater {
                model: colours.folds
                delegate: Text {
                    id: handle
                    required property var modelData
                    objectName: "foldHandle"
                    x: 62
                    y: edit.y + edit.positionToRectangle(root.lineStart(modelData.first)).y
                    text: modelData.folded ? "▸" : "▾"
                    color: "#f8f8f2"
                    font.pixelSize: 14
                    ActionArea {
                        anchors.fill: parent
                        anchors.margins: -2
                        label: handle.modelData.folded ? "展开" : "折叠"
                        onClicked: colours.toggleFold(handle.modelData.first)
                    }
                }
            }
        }
        TextEdit {
            id: edit
            objectName: "codeEditorText"
            x: gutter.width + 8
            y: 8
            width: flick.width - x - 8
            text: root.text
            color: colours.foreground
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font.family: Theme.monoFamily
            font.pixelSize: 14
            selectionColor: "#49483e"
            Keys.onEscapePressed: root.leave()
            onCursorRectangleChanged: {
                const r = cursorRectangle
                if (y + r.y < flick.contentY) flick.contentY = y + r.y
                else if (y + r.y + r.height > flick.contentY + flick.height)
                    flick.contentY = y + r.y + r.height - flick.height
            }
        }
    }

    // The character position where line `n` (from 0) begins.
    function lineStart(n) {
        let at = 0
        const t = edit.text
        for (let i = 0; i < n; ++i) {
            at = t.indexOf("\n", at)
            if (at < 0) return t.length
            ++at
        }
        return at
    }
}
