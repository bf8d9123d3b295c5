import QtQuick
import QtQuick.Controls
import Xingyu.Components

// A modal dialog around a MessagePanel; "取消" closes it, the tasks close it when they are done.
Popup {
    id: root
    // Bound into the panel rather than aliased: an alias needs an id on it, and an id makes the
    // deferred content item immediate.
    property string title: ""
    property string content: ""
    property string confirmLabel: "确定"
    property var confirmTask: null
    property bool isImage: false
    property string otherText: ""
    property var otherTask: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // Keys go to the layer on top, never to the page behind it.
    focus: true
    padding: 0
    background: Rectangle {
        radius: Theme.dialogRadius
        color: "white"
    }
    contentItem: MessagePanel {
        title: root.title
        content: root.content
        confirmLabel: root.confirmLabel
        confirmTask: root.confirmTask
        isImage: root.isImage
        otherText: root.otherText
        otherTask: root.otherTask
        onCancelled: root.close()
    }
}
