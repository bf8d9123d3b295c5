import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Word

// The logo and, after a failed start, the repair button.
Column {
    spacing: 8
    AppLogo {
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Button {
        objectName: "repairButton"
        visible: AppBloc.status === "failed"
        enabled: !AppBloc.repairing
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.max(200, implicitWidth)
        height: 36
        contentItem: Text {
            text: "不能启动? 点击立即修复!"
            color: Theme.primary
            font.family: Theme.fontFamily
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 4
            color: "transparent"
            border.color: Theme.primary
        }
        onClicked: AppBloc.repair()
    }
}
