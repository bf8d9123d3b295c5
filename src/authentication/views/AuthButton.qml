import QtQuick
import Xingyu.Components
import Xingyu.Authentication

// The login and registration button: a white spinner and no action while a login runs.
ActionArea {
    id: root
    signal tapped()
    width: parent ? parent.width : 300
    height: 40
    showTip: false
    enabled: !AuthBloc.loading
    onClicked: root.tapped()
    ringColor: "#0D47A1"

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: AuthBloc.loading ? Qt.lighter(Theme.primary, 1.3) : Theme.primary
    }
    Text {
        anchors.centerIn: parent
        visible: !AuthBloc.loading
        text: root.label
        color: "white"
        font.family: Theme.fontFamily
        font.pixelSize: 16
    }
    Spinner {
        anchors.centerIn: parent
        visible: AuthBloc.loading
        size: 24
        color: "white"
    }
}
