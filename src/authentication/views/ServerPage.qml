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

    MarkdownWidget {
        objectName: "agreementText"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        theme: 0
        markdown: AccountForms.agreementText()
    }
}
