import QtQuick
import Xingyu.Components

// The component kit's Markdown view (the agreement text): theme 0 light, 1 dark, 2 primary; code
// blocks coloured by the Dart-style tokenizer on a dark ground; text not selectable.
Rectangle {
    id: root
    property string markdown: ""
    property int theme: 0
    color: theme === 0 ? "white" : theme === 1 ? "#42464B" : Theme.primary

    MarkdownShow {
        anchors.fill: parent
        anchors.margins: 5
        markdown: root.markdown
        codeStyle: "dart"
        codeHeaders: false
        selectable: false
        fontSize: 14
        textColor: root.theme === 0 ? "#121917" : "white"
        headingSizes: [30, 23, 18, 16, 14, 14]
        boldHeadings: 3
        codeRadius: 4
        codeBorder: 0.3
        headingColors: root.theme === 0 ? ["#24292E", "#121917", "#121917", "#121917", "#121917", "#121917"]
                                        : ["white", "white", "#ECECEC", "white", "white", "white"]
        quoteBackground: "#959595"
        quoteTextColor: "white"
        quoteFontSize: 14
        strongCss: "font-size:16px;color:" + (root.theme === 0 ? "#121917" : "#ffffff")
    }
}
