import QtQuick
import Xingyu.Components
import Xingyu.Word

// One entry of the left bar: 50 × 50, icon above a 12-point label. The current one is white on
// white 20 % and ignores taps; the others are white 80 %, white 10 % behind them on hover.
Rectangle {
    id: root
    property string label
    property string icon
    property bool current: false
    signal picked()
    width: 50
    height: 50
    radius: 8
    color: current ? Qt.rgba(1, 1, 1, 0.2) : hover.hovered ? Qt.rgba(1, 1, 1, 0.1) : "transparent"

    Column {
        anchors.centerIn: parent
        spacing: 2
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.icon
            size: 20
            color: root.current ? "white" : Qt.rgba(1, 1, 1, 0.8)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.label
            color: root.current ? "white" : Qt.rgba(1, 1, 1, 0.8)
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
    }
    HoverHandler { id: hover }
    TapHandler {
        enabled: !root.current
        onTapped: root.picked()
    }
}
