import QtQuick
import Xingyu.Components

// Minimise, maximise ↔ restore and close: 30 × 30, 5 apart, at the right end of the top bar.
Row {
    id: root
    spacing: 5

    component CaptionButton: ActionArea {
        id: button
        property string glyph
        property color hoverColor: "#1F000000"
        width: 30
        height: 30
        Rectangle {
            anchors.fill: parent
            radius: 4
            color: button.hovered ? button.hoverColor : "transparent"
        }
        Icon {
            anchors.centerIn: parent
            name: button.glyph
            size: 18
            color: "#333333"
        }
    }

    CaptionButton {
        objectName: "minimizeButton"
        glyph: Icons.minimize
        label: "最小化"
        onClicked: WindowOps.minimize()
    }
    CaptionButton {
        objectName: "maximizeButton"
        glyph: WindowOps.maximized ? Icons.restore : Icons.maximize
        label: WindowOps.maximized ? "还原" : "最大化"
        onClicked: WindowOps.toggleMaximize()
    }
    CaptionButton {
        objectName: "closeButton"
        glyph: Icons.close
        label: "关闭"
        hoverColor: "#E81123"
        onClicked: WindowOps.close()
    }
}
