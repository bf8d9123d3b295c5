import QtQuick
import QtQuick.Controls
import Xingyu.Components

// Opens a menu 20 pixels above the pointer on a secondary click (every platform) or a long press
// (phones). Lies over what it serves; disable it to offer no menu.
Item {
    id: region
    property Menu menu: null
    // Just before the menu opens, so a shared menu can take its item's data.
    signal aboutToOpen()
    anchors.fill: parent

    function openAt(position) {
        if (!region.menu)
            return
        region.aboutToOpen()
        region.menu.popup(region, position.x, position.y - 20)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: function (eventPoint) { region.openAt(eventPoint.position) }
    }
    TapHandler {
        enabled: !Platform.isDesk
        onLongPressed: region.openAt(point.position)
    }
}
