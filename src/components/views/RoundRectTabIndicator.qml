import QtQuick
import Xingyu.Components

// The underline of the current tab: a line across the tab's whole width at its bottom, in the
// given colour and width, with round ends.
Rectangle {
    property real lineWidth: 3
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    height: lineWidth
    radius: lineWidth / 2
    color: Theme.primary
}
