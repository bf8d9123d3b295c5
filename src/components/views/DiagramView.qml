import QtQuick
import Xingyu.Components

// A drawn diagram with its source one click or key away: "查看源码" (or Enter / Space on the
// focused picture) shows the code block it came from, "查看图表" the picture again.
Rectangle {
    id: root
    property string source: ""        // image://xy/diagram/<id>
    property int naturalWidth: 0
    property int naturalHeight: 0
    property string richText: ""      // the code, as the code block shows it
    property color foreground: "black"
    property bool selectable: true
    property bool showSource: false
    signal copyRequested()

    readonly property real pictureWidth: Math.min(width - 16, naturalWidth)
    readonly property real pictureHeight: naturalWidth > 0 ? pictureWidth * naturalHeight / naturalWidth : 0
    implicitHeight: bar.height + (showSource ? code.implicitHeight : pictureHeight + 16)
    radius: 8
    clip: true
    activeFocusOnTab: true
    Accessible.role: Accessible.Graphic
    Accessible.name: showSource ? "图表源码" : "图表"

    function toggle() {
        showSource = !showSource
    }
    Keys.onSpacePressed: toggle()
    Keys.onReturnPressed: toggle()
    Keys.onEnterPressed: toggle()

    Rectangle {
        z: 100
        anchors.fill: parent
        visible: root.activeFocus
        color: "transparent"
        radius: root.radius
        border.width: 2
        border.color: Theme.primary
    }
    Item {
        id: bar
        width: parent.width
        height: 30
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: "mermaid"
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
                objectName: "diagramToggle"
                label: root.showSource ? "查看图表" : "查看源码"
                showTip: false
                width: toggleText.implicitWidth + 12
                height: 24
                onClicked: root.toggle()
                Text {
                    id: toggleText
                    anchors.centerIn: parent
                    text: root.showSource ? "查看图表" : "查看源码"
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
    Image {
        objectName: "diagramPicture"
        visible: !root.showSource
        x: (parent.width - width) / 2
        y: bar.height + 8
        width: root.pictureWidth
        height: root.pictureHeight
        sourceSize.width: Math.max(1, Math.round(width))
        sourceSize.height: Math.max(1, Math.round(height))
        source: root.source
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        TapHandler {
            onTapped: root.forceActiveFocus(Qt.MouseFocusReason)
        }
    }
    CodeHighlightView {
        id: code
        objectName: "diagramSource"
        visible: root.showSource
        y: bar.height
        width: parent.width
        radius: 0
        color: "transparent"
        richText: root.richText
        foreground: root.foreground
        selectable: root.selectable
    }
}
