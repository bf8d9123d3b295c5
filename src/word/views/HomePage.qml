import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Word

// The home screen: the desktop navigation on desktops, the mobile one on phones.
Loader {
    id: root
    source: Platform.isDesk ? "DeskNavigation.qml" : "MobileNavigation.qml"
    Component.onCompleted: {
        const window = ApplicationWindow.window as Main
        if (window)
            window.home = root
    }
    Component.onDestruction: {
        const window = ApplicationWindow.window as Main
        if (window && window.home === root)
            window.home = null
    }
    function tour(step) {
        if (!item)
            return
        if (Platform.isDesk)
            (item as DeskNavigation).tour(step)
        else
            (item as MobileNavigation).tour(step)
    }
}
