pragma ComponentBehavior: Bound
import QtQuick
import Xingyu.Components
import Xingyu.AiChat

// "思考过程": a reasoning model's thinking above its answer. Open and typed out while the model
// thinks; closed to "已深度思考 N 秒" once the answer begins; the header (click, Enter or Space)
// opens and closes it, and an open finished block has its own "复制". Its text is cut into settled
// segments like the answer's, so a streamed piece lays out only the tail again.
Column {
    id: root
    property string reasoning: ""
    // While the answer streams: the growing thinking (a GrowingText), shown in place of `reasoning`.
    property var stream: null
    property int seconds: 0
    property bool thinking: false
    property bool open: false
    // The widest the text can get (the widest bubble's): where long paragraphs are cut.
    property real maxTextWidth: 0
    // What the bubble is sized to: an open block's text fills the widest bubble (so the text never
    // sizes what it wraps at), a closed one is its header.
    readonly property real implicitTextWidth: root.open && !segments.empty ? root.maxTextWidth
                                                                         : headerRow.implicitWidth

    onThinkingChanged: open = thinking
    Component.onCompleted: open = thinking
    spacing: 6

    function title() {
        if (root.thinking)
            return "思考过程"
        return root.seconds > 0 ? "已深度思考 " + root.seconds + " 秒" : "思考过程"
    }

    Row {
        id: headerRow
        spacing: 8
        ActionArea {
            id: header
            objectName: "thinkingHeader"
            width: headerFace.implicitWidth + 8
            height: headerFace.implicitHeight + 6
            label: root.title() + (root.open ? "，收起" : "，展开")
            showTip: false
            Accessible.role: Accessible.Button
            onClicked: root.open = !root.open
            Row {
                id: headerFace
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 4
                spacing: 2
                Text {
                    objectName: "thinkingTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.title()
                    color: Theme.grey
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: Icons.dropDown
                    size: 16
                    color: Theme.grey
                    rotation: root.open ? 180 : 0
                }
            }
        }
        ActionArea {
            objectName: "copyThinking"
            visible: root.open && !root.thinking && root.reasoning !== ""
            width: copyText.implicitWidth + 8
            height: header.height
            label: "复制思考过程"
            showTip: false
            onClicked: ChatPage.copy(root.reasoning)
            Text {
                id: copyText
                anchors.centerIn: parent
                text: "复制"
                color: Theme.primary
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
        }
    }

    TextSegments {
        id: segments
        text: root.reasoning
        stream: root.stream
        font: tail.font
        layoutWidth: Math.max(0, root.maxTextWidth - 10)
    }
    component ThoughtText: TextEdit {
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        color: "#6B7280"
        font.family: Theme.fontFamily
        font.pixelSize: 13
    }
    // A grey line on the left, as a quote.
    Row {
        visible: root.open && !segments.empty
        spacing: 8
        Rectangle {
            width: 2
            height: thought.height
            color: Theme.divider
        }
        Column {
            id: thought
            objectName: "thinkingText"
            Repeater {
                model: segments
                ThoughtText {
                    required property string segment
                    width: Math.max(0, root.width - 10)
                    text: segment
                }
            }
            ThoughtText {
                id: tail
                width: Math.max(0, root.width - 10)
                objectName: "thinkingTail"
                text: segments.tail
            }
        }
    }
}
