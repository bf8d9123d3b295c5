import QtQuick
import Xingyu.Components

// A message reached from a search lights up for a moment over its row in the list.
Rectangle {
    id: flash
    objectName: "messageFlash"
    property ListView list: null
    // The row lit last, and whether it is lit now.
    property int row: -1
    readonly property bool lit: pulse.running
    property Item target: null

    parent: list ? list.contentItem : null
    z: 10
    x: target ? target.x : 0
    y: target ? target.y : 0
    width: target ? target.width : 0
    height: target ? target.height : 0
    radius: 8
    color: Theme.primary
    opacity: 0
    visible: opacity > 0 && target !== null

    // The list has been scrolled to row: light it up.
    function light(at) {
        flash.row = at
        flash.target = flash.list ? flash.list.itemAtIndex(at) : null
        pulse.restart()
    }

    SequentialAnimation {
        id: pulse
        NumberAnimation { target: flash; property: "opacity"; to: 0.22; duration: 150 }
        PauseAnimation { duration: 1400 }
        NumberAnimation { target: flash; property: "opacity"; to: 0; duration: 500 }
    }
}
