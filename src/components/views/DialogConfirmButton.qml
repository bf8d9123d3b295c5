import QtQuick
import Xingyu.Components

// The confirm button of every confirmation dialog: red, white text, round ends, busy while its
// task runs; at least 70 × 35 on phones.
AsyncButton {
    objectName: "dialogConfirm"
    color: Theme.red
    stadium: true
    implicitWidth: Math.max(Platform.isDesk ? 0 : 70, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Platform.isDesk ? 0 : 35, implicitContentHeight + topPadding + bottomPadding)
}
