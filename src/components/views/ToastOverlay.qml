import QtQuick
import QtQuick.Controls
import Xingyu.Components

// The toast in the middle of the window, above dialogs and sheets: fades in and out over 250 ms,
// stays for its duration. It only informs: a plain item with no input of its own, so clicks and
// keys reach whatever lies under it. Screen readers hear it as an alert.
Item {
    id: root
    readonly property bool shown: opacity > 0
    parent: Overlay.overlay
    readonly property real maxWidth: parent ? parent.width * 0.8 : 300
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    z: 10000
    width: label.width
    height: label.height
    opacity: 0
    visible: opacity > 0
    enabled: false
    Behavior on opacity { NumberAnimation { duration: 250 } }
    Accessible.role: Accessible.AlertMessage
    Accessible.name: Toasts.text

    Rectangle {
        anchors.fill: parent
        radius: Theme.toastRadius
        color: Toasts.background
    }
    Text {
        id: label
        objectName: "toastText"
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
        onTriggered: root.opacity = 0
    }
    Connections {
        target: Toasts
        function onShown() {
            root.opacity = 1
            hide.restart()
        }
    }
}
