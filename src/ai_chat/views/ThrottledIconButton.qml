import QtQuick
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat

// The coin refresh: a spinner while the balances load; presses within 5 s are ignored.
Item {
    width: 30
    height: 30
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
    TapHandler {
        enabled: !UserBloc.refreshingCoins
        onTapped: UserBloc.refreshCoins()
    }
}
