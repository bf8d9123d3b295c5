import QtQuick
import Xingyu.Components

// One glyph of the icon font.
Text {
    property string name: ""
    property int size: 18
    text: name
    font.family: Theme.iconFamily
    font.pixelSize: size
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
}
