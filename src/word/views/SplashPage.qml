import QtQuick
import Xingyu.Components
import Xingyu.Word

// The logo while the app starts; the relations replace it with the home or login screen.
Rectangle {
    color: Theme.scaffold
    DragToMoveWrapper {
        anchors.fill: parent
        LogoWidget {
            anchors.centerIn: parent
        }
        WindowButtons {
            visible: Platform.isDesk
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 5
        }
    }
}
