import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication

// "用户协议和个人隐私保护": the agreement text, loaded when the page opens.
Rectangle {
    id: root
    color: "white"

    AccountPageBar { id: bar; title: "用户协议和个人隐私保护" }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: body.height + 40
        clip: true
        Text {
            id: body
            x: 20
            y: 20
            width: root.width - 40
            text: AccountForms.agreementText()
            textFormat: Text.MarkdownText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 14
            lineHeight: 1.3
        }
    }
}
