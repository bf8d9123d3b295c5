import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// "消息详情": the message as selectable text, or as Markdown blocks with highlighted code when the
// switch is on; under it what the answer cost.
Rectangle {
    id: root
    AnalyticsPage { page: "double_click"; active: root.visible }
    property string content: ""
    // A reasoning model's thinking, shown above the answer in the plain view.
    property string reasoning: ""
    property int cost: 0
    property int multiple: 1
    property bool markdown: false
    color: "white"

    CustomAppBar {
        id: bar
        width: parent.width
        title: "消息详情"
        showBack: true
        onBack: Navigator.pop()
    }
    ScrollView {
        id: scroll
        visible: !root.markdown
        anchors.top: bar.bottom
        anchors.bottom: bottomBar.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        contentWidth: availableWidth
        clip: true
        Column {
            width: scroll.availableWidth
            spacing: 12
            Text {
                visible: root.reasoning !== ""
                text: "思考过程"
                color: Theme.grey
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.bold: true
            }
            TextEdit {
                objectName: "detailThinking"
                visible: root.reasoning !== ""
                width: parent.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: root.reasoning
                color: "#6B7280"
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }
            Rectangle { visible: root.reasoning !== ""; width: parent.width; height: 1; color: Theme.divider }
            TextEdit {
                objectName: "detailText"
                width: parent.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: root.content
                font.family: Theme.fontFamily
                font.pixelSize: 18
            }
        }
    }
    Loader {
        active: root.markdown
        anchors.top: bar.bottom
        anchors.bottom: markdownOffer.visible ? markdownOffer.top : bottomBar.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        // Qt 6.4's Loader makes its item in a context of its own, which a component bound to this
        // file (pragma ComponentBehavior: Bound) refuses; unbound, qmllint does not see the ids from here.
        // qmllint disable unqualified
        sourceComponent: MarkdownShow {
            objectName: "detailMarkdown"
            topMargin: 8
            bottomMargin: 8
            markdown: root.content
            onCodeCopyRequested: code => ChatPage.copyCode(code)
        }
        // qmllint enable unqualified
    }
    // The rendered view offers the same in the conversation.
    ActionArea {
        id: markdownOffer
        objectName: "markdownInChatOffer"
        visible: root.markdown && !ChatPage.markdownInChat
        anchors.bottom: bottomBar.top
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.bottomMargin: 6
        width: offerText.implicitWidth + 16
        height: offerText.implicitHeight + 10
        label: "在对话中也渲染 Markdown"
        showTip: false
        onClicked: ChatPage.setMarkdownInChat(true)
        Rectangle { anchors.fill: parent; radius: height / 2; color: Theme.highlight }
        Text {
            id: offerText
            anchors.centerIn: parent
            text: "在对话中也渲染 Markdown"
            color: Theme.primary
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
    }
    Item {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: 54
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        Row {
            anchors.fill: parent
            Column {
                width: parent.width / 2
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "屿值消耗"
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.bold: true
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Math.round(root.cost * root.multiple)
                    color: Theme.primary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }
            ActionArea {
                objectName: "markdownSwitch"
                width: parent.width / 2
                height: switchFace.implicitHeight + 8
                anchors.verticalCenter: parent.verticalCenter
                label: "markdown"
                showTip: false
                Accessible.role: Accessible.CheckBox
                Accessible.checkable: true
                Accessible.checked: root.markdown
                onClicked: {
                    ChatPage.markdownSwitched()
                    root.markdown = !root.markdown
                }
                Column {
                    id: switchFace
                    anchors.centerIn: parent
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "markdown"
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.bold: true
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.markdown ? "启用" : "未启用"
                        color: root.markdown ? Theme.primary : Theme.grey
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                    }
                }
            }
        }
    }
}
