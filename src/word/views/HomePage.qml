import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Word

// The home screen: the desktop navigation on desktops, the mobile one on phones.
Loader {
    id: root
    source: Platform.isDesk ? "DeskNavigation.qml" : "MobileNavigation.qml"
    Component.onCompleted: if (ApplicationWindow.window) ApplicationWindow.window.home = root
    Component.onDestruction: if (ApplicationWindow.window && ApplicationWindow.window.home === root) ApplicationWindow.window.home = null
    function tour(step) {
        if (item)
            item.tour(step)
    }
}
