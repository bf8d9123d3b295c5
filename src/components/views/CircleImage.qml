pragma ComponentBehavior: Bound
import QtQuick
import Xingyu.Components

// A white ring with a soft shadow around a picture cropped to a circle. `source` is an image
// provider address or a local/qrc path (then cropped by the app's picture provider).
Item {
    id: root
    property string source: ""
    property int size: 44
    property int ring: 0
    width: size
    height: size

    // A soft shadow from stacked translucent rings (no shader effects).
    Repeater {
        model: 3
        Rectangle {
            required property int index
            anchors.centerIn: parent
            width: root.size + 2 * (index + 1)
            height: width
            radius: width / 2
            color: Qt.rgba(0, 0, 0, 0.05)
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "white"
    }
    Image {
        anchors.fill: parent
        anchors.margins: root.ring
        sourceSize.width: Math.max(1, width * 2)
        sourceSize.height: Math.max(1, height * 2)
        smooth: true
        source: root.source.startsWith("image://") ? root.source
              : root.source === "" ? "" : "image://xy/round/" + encodeURIComponent(root.source)
    }
}
