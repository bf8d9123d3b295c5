import QtQuick
import QtQuick.Controls
import Xingyu.Components

// A code block: full width, rounded, 8 px padding; scrolls sideways, never wraps. With a header it
// names its language and offers "复制"; a long block can be folded to its first lines.
Rectangle {
    id: root
    property string richText: ""
    property color foreground: "black"
    property bool selectable: true
    property bool header: false
    property string language: ""
    // Blocks longer than this many lines get the fold action; folded, this many lines show.
    property int foldAfter: 15
    property int foldedLines: 5
    property bool folded: false
    signal copyRequested()

    readonly property int lineCount: code.lineCount
    readonly property bool foldable: header && lineCount > foldAfter
    readonly property real lineHeight: lineCount > 0 ? code.contentHeight / lineCount : 0
    readonly property real bodyHeight: folded && foldable ? lineHeight * foldedLines : code.contentHeight
    implicitHeight: (header ? bar.height : 0) + bodyHeight + 16
    radius: 8  // the agreement view sets its own
    clip: true

    Item {
        id: bar
        visible: root.header
        width: parent.width
        height: root.header ? 30 : 0
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: root.language !== "" ? root.language : "代码"
            color: root.foreground
            opacity: 0.6
            font.family: Theme.monoFamily
            font.pixelSize: 12
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            ActionArea {
                objectName: "codeFold"
                visible: root.foldable
                label: root.folded ? "展开代码" : "收起代码"
                showTip: false
                width: foldText.implicitWidth + 12
                height: 24
                onClicked: root.folded = !root.folded
                Text {
                    id: foldText
                    anchors.centerIn: parent
                    text: root.folded ? "展开" : "收起"
                    color: root.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }
            ActionArea {
                objectName: "codeCopy"
                label: "复制代码"
                showTip: false
                width: copyText.implicitWidth + 12
                height: 24
                onClicked: root.copyRequested()
                Text {
                    id: copyText
                    anchors.centerIn: parent
                    text: "复制"
                    color: root.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: root.foreground
            opacity: 0.15
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.margins: 8
        anchors.topMargin: 8 + bar.height
        contentWidth: code.contentWidth
        contentHeight: code.contentHeight
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width
        clip: true
        ScrollBar.horizontal: ScrollBar { policy: flick.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
        TextEdit {
            id: code
            objectName: "codeText"
            readOnly: true
            selectByMouse: root.selectable
            wrapMode: TextEdit.NoWrap
            textFormat: TextEdit.RichText
            text: root.richText
            color: root.foreground
            font.family: Theme.monoFamily
            font.pixelSize: 14
        }
    }
}
