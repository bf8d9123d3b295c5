import QtQuick
import QtQuick.Controls
import Xingyu.Components

// A modal dialog around a MessagePanel; "取消" closes it, the tasks close it when they are done.
Popup {
    id: root
    property alias title: panel.title
    property alias content: panel.content
    property alias confirmLabel: panel.confirmLabel
    property alias confirmTask: panel.confirmTask
    property alias isImage: panel.isImage
    property alias otherText: panel.otherText
    property alias otherTask: panel.otherTask

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 0
    background: Rectangle {
        radius: Theme.dialogRadius
        color: "white"
    }
    contentItem: MessagePanel {
        id: panel
        onCancelled: root.close()
    }
}
