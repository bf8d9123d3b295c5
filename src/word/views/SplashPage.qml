import QtQuick
import Xingyu.Components
import Xingyu.Word

// The logo while the app starts; the relations replace it with the home or login screen.
Rectangle {
    color: Theme.scaffold
    DragToMoveWrapper {
        anchors.fill: parent
        LogoWidget {
            id: logo
            anchors.centerIn: parent
        }
        // A first start waits for the configuration; after a second it says so.
        Text {
            objectName: "splashProgress"
            property bool late: false
            visible: late && AppBloc.status === "loading"
            anchors.top: logo.bottom
            anchors.topMargin: 16
            anchors.horizontalCenter: parent.horizontalCenter
            text: "正在获取配置，请稍候…"
            color: "#9C9C9C"
            font.family: Theme.fontFamily
            font.pixelSize: 14
            Timer {
                interval: 1000
                running: AppBloc.status === "loading"
                onTriggered: parent.late = true
            }
        }
        WindowButtons {
            visible: Platform.isDesk
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 5
        }
    }
}
