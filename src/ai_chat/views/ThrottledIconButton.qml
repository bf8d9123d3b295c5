import QtQuick
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat

// The coin refresh: a spinner while the balances load; presses within 5 s are ignored.
ActionArea {
    objectName: "coinRefresh"
    width: 30
    height: 30
    label: "刷新屿值"
    enabled: !UserBloc.refreshingCoins
    onClicked: UserBloc.refreshCoins()
    Icon {
        anchors.centerIn: parent
        visible: !UserBloc.refreshingCoins
        name: Icons.refresh
        size: 20
        color: "#333333"
    }
    Spinner {
        anchors.centerIn: parent
        visible: UserBloc.refreshingCoins
        size: 20
        color: Theme.primary
    }
}
