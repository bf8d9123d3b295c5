import QtQuick

// The toast in the middle of the window: fades in and out over 250 ms, stays for its duration.
Item {
    id: root
    anchors.fill: parent
    z: 1000

    Rectangle {
        id: box
        anchors.centerIn: parent
        width: Math.min(label.implicitWidth + 32, root.width * 0.8)
        height: label.implicitHeight + 20
        radius: Theme.toastRadius
        color: Toasts.background
        opacity: 0
        visible: opacity > 0

        Text {
            id: label
            anchors.centerIn: parent
            width: Math.min(implicitWidth, root.width * 0.8 - 32)
            text: Toasts.text
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }
        Behavior on opacity { NumberAnimation { duration: 250 } }
    }

    Timer {
        id: hide
        interval: Toasts.durationMs
        onTriggered: box.opacity = 0
    }
    Connections {
        target: Toasts
        function onShown() {
            box.opacity = 1
            hide.restart()
        }
    }
}
