import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// The key panel in a white sheet at the bottom right (500 wide, 0.618 of the window high).
Popup {
    id: root
    parent: Overlay.overlay
    width: Math.min(500, parent ? parent.width : 500)
    height: (parent ? parent.height : 660) * 0.618
    x: parent ? parent.width - width : 0
    y: parent ? parent.height - height : 0
    modal: true
    // Keys go to the layer on top, never to the page behind it.
    focus: true
    padding: 0
    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: Theme.sheetRadius
            color: "white"
        }
        // Square lower corners.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Theme.sheetRadius
            color: "white"
        }
    }
    contentItem: DragToMoveWrapper {
        KeySettingPanel {
            anchors.fill: parent
            showTitle: true
            onCloseRequested: root.close()
        }
    }
}
