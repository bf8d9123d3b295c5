import QtQuick
import Xingyu.Components
import Xingyu.AiChat
import Xingyu.Word

// The desktop's top bar and drag area: status and mode indicator and the page actions on the chat
// page, the coin refresh on the user page, the window buttons always.
DragToMoveWrapper {
    id: root
    property bool showStatus: false
    property bool showActions: false
    property bool showCoinRefresh: false
    signal helpRequested()
    height: 50

    Rectangle {
        anchors.fill: parent
        color: Theme.topBar
    }
    Row {
        visible: root.showStatus
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        UserStatusWidget {
            objectName: "userStatus"
            anchors.verticalCenter: parent.verticalCenter
        }
        UseContextIndicator {
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        DeskActions {
            visible: root.showActions
            onHelpRequested: root.helpRequested()
            anchors.verticalCenter: parent.verticalCenter
        }
        ThrottledIconButton {
            visible: root.showCoinRefresh
            anchors.verticalCenter: parent.verticalCenter
        }
        WindowButtons {
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
