import QtQuick
import QtQuick.Controls
import Xingyu.Components

// A message at the bottom of the window for a few seconds (what a page inside the app says). Like
// the toast it only informs and takes no input.
Item {
    id: root
    property int durationMs: 4000
    // Room kept free under the bar, e.g. for a page's own buttons at the bottom.
    property int bottomSpace: 24
    property string message: ""
    parent: Overlay.overlay
    width: parent ? Math.min(parent.width - 32, 560) : 300
    height: label.implicitHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - bottomSpace : 0
    z: 9000
    enabled: false
    visible: false
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    function show(text) {
        message = text
        visible = true
        timer.restart()
    }

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: "#323232"
    }
    Text {
        id: label
        width: parent.width
        text: root.message
        leftPadding: 16
        rightPadding: 16
        topPadding: 14
        bottomPadding: 14
        color: "white"
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
    Timer {
        id: timer
        interval: root.durationMs
        onTriggered: root.visible = false
    }
}
