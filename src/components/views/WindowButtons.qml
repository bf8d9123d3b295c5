import QtQuick
import Xingyu.Components

// Minimise, maximise ↔ restore and close: 30 × 30, 5 apart, at the right end of the top bar.
Row {
    id: root
    spacing: 5

    component CaptionButton: Rectangle {
        id: button
        property string glyph
        property color hoverColor: "#1F000000"
        signal clicked()
        width: 30
        height: 30
        radius: 4
        color: hover.hovered ? hoverColor : "transparent"
        Icon {
            anchors.centerIn: parent
            name: button.glyph
            size: 18
            color: "#333333"
        }
        HoverHandler { id: hover }
        TapHandler { onTapped: button.clicked() }
    }

    CaptionButton {
        objectName: "minimizeButton"
        glyph: Icons.minimize
        onClicked: WindowOps.minimize()
    }
    CaptionButton {
        objectName: "maximizeButton"
        glyph: WindowOps.maximized ? Icons.restore : Icons.maximize
        onClicked: WindowOps.toggleMaximize()
    }
    CaptionButton {
        objectName: "closeButton"
        glyph: Icons.close
        hoverColor: "#E81123"
        onClicked: WindowOps.close()
    }
}
