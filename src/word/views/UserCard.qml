import QtQuick
import Xingyu.Components

// A white card of the user pages.
Rectangle {
    width: parent ? parent.width : 360
    radius: Theme.cardRadius
    color: "white"
}
