pragma ComponentBehavior: Bound
import QtQuick
import Xingyu.Components

// A line whose "✔" and "✘" are drawn with the icon font in the text's own colour: the system's
// fonts would take them from the colour emoji font, dark on any background.
Row {
    id: root
    property string text
    property color color: "black"
    property int pixelSize: 12

    Repeater {
        model: root.text.split(/([✔✘])/).filter(part => part !== "")
        Text {
            required property string modelData
            readonly property bool mark: modelData === "✔" || modelData === "✘"
            objectName: mark ? "mark" : ""
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            text: mark ? (modelData === "✔" ? Icons.check : Icons.close) : modelData
            color: root.color
            font.family: mark ? Theme.iconFamily : Theme.fontFamily
            font.pixelSize: mark ? root.pixelSize + 2 : root.pixelSize
        }
    }
}
