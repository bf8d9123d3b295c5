import QtQuick
import QtQuick.Controls
import Xingyu.Components

// The toast in the middle of the window, above dialogs and sheets: fades in and out over 250 ms,
// stays for its duration. Only the toast itself takes the pointer, never the window around it.
Popup {
    id: root
    parent: Overlay.overlay
    readonly property real maxWidth: parent ? parent.width * 0.8 : 300
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    z: 10000
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 250 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 250 } }

    background: Rectangle {
        radius: Theme.toastRadius
        color: Toasts.background
    }
    contentItem: Text {
        width: Math.min(implicitWidth, root.maxWidth - 32)
        leftPadding: 16
        rightPadding: 16
        topPadding: 10
        bottomPadding: 10
        text: Toasts.text
        color: "white"
        font.family: Theme.fontFamily
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }

    Timer {
        id: hide
        interval: Toasts.durationMs
        onTriggered: root.close()
    }
    Connections {
        target: Toasts
        function onShown() {
            root.open()
            hide.restart()
        }
    }
}
