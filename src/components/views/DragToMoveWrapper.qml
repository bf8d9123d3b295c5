import QtQuick
import Xingyu.Components

// On desktops a press-and-drag on free space of the content moves the window; on phones the
// content is left as it is.
Item {
    id: root
    default property alias content: holder.data

    DragHandler {
        id: drag
        enabled: Platform.isDesk
        target: null
        property bool system: false
        property point last
        onActiveChanged: {
            if (active) {
                system = WindowOps.startMove()
                last = Qt.point(0, 0)
            }
        }
        // Without a window manager's move, follow the pointer ourselves.
        onTranslationChanged: {
            if (!active || system)
                return
            WindowOps.moveBy(translation.x - last.x, translation.y - last.y)
            last = Qt.point(translation.x, translation.y)
        }
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
