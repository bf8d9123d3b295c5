import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication

// "用户协议和个人隐私保护": the agreement text in the kit's Markdown view (light theme), loaded
// when the page opens.
Rectangle {
    id: root
    color: "white"

    AccountPageBar { id: bar; title: "用户协议和个人隐私保护" }

    // The bar already shows the title: the text's own first heading of the same words goes.
    function withoutTitle(text) {
        const heading = "# " + bar.title
        return text.startsWith(heading) ? text.slice(heading.length).replace(/^\s+/, "") : text
    }

    MarkdownWidget {
        objectName: "agreementText"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        theme: 0
        markdown: root.withoutTitle(AccountForms.agreementText())
    }
}
