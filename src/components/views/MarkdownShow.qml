pragma ComponentBehavior: Bound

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

    delegate: MarkdownBlockView {
        width: ListView.view.width
        codeBackground: blocks.codeBackground
        codeForeground: blocks.codeForeground
        selectable: root.selectable
        fontSize: root.fontSize
        textColor: root.textColor
        headingSizes: root.headingSizes
        boldHeadings: root.boldHeadings
        codeRadius: root.codeRadius
        codeBorder: root.codeBorder
        codeHeaders: root.codeHeaders
        headingColors: root.headingColors
        quoteBackground: root.quoteBackground
        quoteTextColor: root.quoteTextColor
        quoteFontSize: root.quoteFontSize
        strongCss: root.strongCss
        onCodeCopyRequested: code => root.codeCopyRequested(code)
    }
}
