import QtQuick
import QtQuick.Controls
import Xingyu.Components

// A Markdown text as a list of blocks: selectable rich text per block, every code element a full
// width highlighted code block (with a header that names its language and copies it, unless
// codeHeaders is off). Links are shown but do nothing when tapped.
ListView {
    id: root
    property alias markdown: blocks.markdown
    property alias codeStyle: blocks.codeStyle
    property bool selectable: true
    property int fontSize: 16
    property color textColor: "#121917"
    property var headingSizes: [26, 22, 19, 17, 16, 16]
    property int boldHeadings: 6
    property int codeRadius: 8
    property real codeBorder: 0
    // Per heading level; an empty list leaves every heading in textColor.
    property var headingColors: []
    // Quotes as a grey bar and grey text, unless a ground is given: then a framed box.
    property color quoteBackground: "transparent"
    property color quoteTextColor: Theme.grey
    property int quoteFontSize: fontSize
    // CSS for bold runs (size, colour), empty to let them inherit the paragraph's.
    property string strongCss: ""
    property bool codeHeaders: true
    // "复制" of a code block: its source as written.
    signal codeCopyRequested(string code)
    spacing: 10
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    model: MarkdownBlockModel { id: blocks }

    delegate: Item {
        id: row
        required property string kind
        required property string html
        required property int level
        required property string codeHtml
        required property string code
        required property string language
        width: ListView.view.width
        height: loader.item ? (loader.item as Item).implicitHeight : 0

        Loader {
            id: loader
            width: parent.width
            sourceComponent: row.kind === "code" ? codeBlock
                           : row.kind === "rule" ? ruleBlock
                           : textBlock
        }
        // Qt 6.4's Loader makes its item in a context of its own, which a component bound to this
        // file (pragma ComponentBehavior: Bound) refuses; unbound, qmllint does not see the ids from here.
        // qmllint disable unqualified
        Component {
            id: codeBlock
            CodeHighlightView {
                width: row.width
                richText: row.codeHtml
                header: root.codeHeaders
                language: row.language
                onCopyRequested: root.codeCopyRequested(row.code)
                color: blocks.codeBackground
                foreground: blocks.codeForeground
                selectable: root.selectable
                radius: root.codeRadius
                border.width: root.codeBorder
                border.color: "#959595"
            }
        }
        Component {
            id: ruleBlock
            Item {
                implicitHeight: 13
                Rectangle { y: 6; width: parent.width; height: 1; color: Theme.divider }
            }
        }
        Component {
            id: textBlock
            Item {
                readonly property int indent: row.kind === "list" ? (row.level - 1) * 20 + 4
                                            : row.kind === "quote" ? row.level * 12 : 0
                readonly property bool boxed: row.kind === "quote" && root.quoteBackground.a > 0
                implicitHeight: text.implicitHeight + (boxed ? 12 : 0)
                Rectangle {
                    visible: row.kind === "quote" && !parent.boxed
                    width: 4
                    height: parent.height
                    color: Theme.divider
                }
                Rectangle {
                    objectName: "quoteBox"
                    visible: parent.boxed
                    anchors.fill: parent
                    color: root.quoteBackground
                    radius: root.codeRadius
                    border.width: root.codeBorder
                    border.color: "#959595"
                }
                TextEdit {
                    id: text
                    objectName: "mdText"
                    x: parent.indent + (parent.boxed ? 8 : 0)
                    y: parent.boxed ? 6 : 0
                    width: parent.width - x - (parent.boxed ? 8 : 0)
                    readOnly: true
                    selectByMouse: root.selectable
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.RichText
                    text: root.strongCss === "" ? row.html
                                                : row.html.replace(/<b>/g, "<b style=\"" + root.strongCss + "\">")
                    color: row.kind === "quote" ? root.quoteTextColor
                         : row.kind === "heading" && root.headingColors.length >= row.level
                           ? root.headingColors[row.level - 1] : root.textColor
                    font.family: Theme.fontFamily
                    font.pixelSize: row.kind === "heading" ? root.headingSizes[row.level - 1]
                                  : row.kind === "quote" ? root.quoteFontSize : root.fontSize
                    font.bold: row.kind === "heading" && row.level <= root.boldHeadings
                }
            }
        }
        // qmllint enable unqualified
    }
}
