import QtQuick
import QtQuick.Controls
import Xingyu.Components

// One row of a MarkdownBlockModel: rich text (paragraph, heading, list item, quote, table), a rule,
// a highlighted code block with its header, or the diagram a mermaid block draws. Used by the
// Markdown view and the chat's answers.
Item {
    id: row
    required property string kind
    required property string html
    required property int level
    required property string codeHtml
    required property string code
    required property string language
    required property string diagram
    required property int diagramWidth
    required property int diagramHeight
    property color codeBackground: "white"
    property color codeForeground: "black"
    property bool selectable: true
    property int fontSize: 16
    property color textColor: "#121917"
    property var headingSizes: [26, 22, 19, 17, 16, 16]
    property int boldHeadings: 6
    property int codeRadius: 8
    property real codeBorder: 0
    property bool codeHeaders: true
    // Per heading level; an empty list leaves every heading in textColor.
    property var headingColors: []
    // Quotes as a grey bar and grey text, unless a ground is given: then a framed box.
    property color quoteBackground: "transparent"
    property color quoteTextColor: Theme.grey
    property int quoteFontSize: fontSize
    // CSS for bold runs (size, colour), empty to let them inherit the paragraph's.
    property string strongCss: ""
    signal codeCopyRequested(string code)
    implicitHeight: loader.item ? (loader.item as Item).implicitHeight : 0

    Loader {
        id: loader
        width: parent.width
        sourceComponent: row.kind === "code" ? (row.diagram !== "" ? diagramBlock : codeBlock)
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
            color: row.codeBackground
            foreground: row.codeForeground
            selectable: row.selectable
            radius: row.codeRadius
            border.width: row.codeBorder
            border.color: "#959595"
            header: row.codeHeaders
            language: row.language
            onCopyRequested: row.codeCopyRequested(row.code)
        }
    }
    Component {
        id: diagramBlock
        DiagramView {
            width: row.width
            source: row.diagram
            naturalWidth: row.diagramWidth
            naturalHeight: row.diagramHeight
            richText: row.codeHtml
            color: row.codeBackground
            foreground: row.codeForeground
            selectable: row.selectable
            radius: row.codeRadius
            border.width: row.codeBorder
            border.color: "#959595"
            onCopyRequested: row.codeCopyRequested(row.code)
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
            readonly property bool boxed: row.kind === "quote" && row.quoteBackground.a > 0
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
                color: row.quoteBackground
                radius: row.codeRadius
                border.width: row.codeBorder
                border.color: "#959595"
            }
            TextEdit {
                id: text
                objectName: "mdText"
                x: parent.indent + (parent.boxed ? 8 : 0)
                y: parent.boxed ? 6 : 0
                width: parent.width - x - (parent.boxed ? 8 : 0)
                readOnly: true
                selectByMouse: row.selectable
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.RichText
                // A paragraph that is a display formula stands centred (the item's own alignment
                // wins over the paragraph's).
                horizontalAlignment: row.html.startsWith("<p align=\"center\">") ? TextEdit.AlignHCenter
                                                                                  : TextEdit.AlignLeft
                text: row.strongCss === "" ? row.html
                                           : row.html.replace(/<b>/g, "<b style=\"" + row.strongCss + "\">")
                color: row.kind === "quote" ? row.quoteTextColor
                     : row.kind === "heading" && row.level >= 1 && row.headingColors.length >= row.level
                       ? row.headingColors[row.level - 1] : row.textColor
                font.family: Theme.fontFamily
                font.pixelSize: row.kind === "heading" && row.level >= 1 ? row.headingSizes[Math.min(row.level, 6) - 1]
                              : row.kind === "quote" ? row.quoteFontSize : row.fontSize
                font.bold: row.kind === "heading" && row.level <= row.boldHeadings
            }
        }
    }
    // qmllint enable unqualified
}
