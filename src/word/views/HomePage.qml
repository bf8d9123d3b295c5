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
    // A window shortcut ("new", "settings", "find", "copyAnswer", "help").
    function command(name) {
        if (!item)
            return
        if (Platform.isDesk)
            (item as DeskNavigation).command(name)
        else
            (item as MobileNavigation).command(name)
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
