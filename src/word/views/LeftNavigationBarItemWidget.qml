import QtQuick
import Xingyu.Components
import Xingyu.Word

// One entry of the left bar: 50 × 50, icon above a 12-point label. The current one is white on
// white 20 % and ignores taps; the others are white 80 %, white 10 % behind them on hover.
ActionArea {
    id: root
    property string glyph
    property bool current: false
    signal picked()
    width: 50
    height: 50
    ringRadius: 8
    ringColor: "white"
    showTip: shortcutText !== ""
    Accessible.role: Accessible.PageTab
    Accessible.selected: current
    onClicked: if (!root.current) root.picked()

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: root.current ? Qt.rgba(1, 1, 1, 0.2) : root.hovered ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
    }
    Column {
        anchors.centerIn: parent
        spacing: 2
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.glyph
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
}
