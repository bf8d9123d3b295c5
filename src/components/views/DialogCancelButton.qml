import QtQuick
import QtQuick.Controls
import Xingyu.Components

// "取消" of every confirmation dialog: outlined, round ends, small text; at least 70 × 35 on phones.
Button {
    id: root
    objectName: "dialogCancel"
    text: "取消"
    implicitWidth: Math.max(Platform.isDesk ? 0 : 70, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Platform.isDesk ? 0 : 35, implicitContentHeight + topPadding + bottomPadding)
    font.family: Theme.fontFamily
    font.pixelSize: 12
    Accessible.name: text
    contentItem: Text {
        text: root.text
        font: root.font
        color: Theme.mediumText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: height / 2
        border.color: Theme.divider
        color: "white"
    }
}
