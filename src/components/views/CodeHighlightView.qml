import QtQuick
import QtQuick.Controls
import Xingyu.Components

// A code block: full width, rounded, 8 px padding; scrolls sideways, never wraps.
Rectangle {
    id: root
    property string richText: ""
    property color foreground: "black"
    property bool selectable: true
    implicitHeight: code.contentHeight + 16
    radius: 8  // the agreement view sets its own
    clip: true

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.margins: 8
        contentWidth: code.contentWidth
        contentHeight: code.contentHeight
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width
        ScrollBar.horizontal: ScrollBar { policy: flick.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
        TextEdit {
            id: code
            objectName: "codeText"
            readOnly: true
            selectByMouse: root.selectable
            wrapMode: TextEdit.NoWrap
            textFormat: TextEdit.RichText
            text: root.richText
            color: root.foreground
            font.family: Theme.monoFamily
            font.pixelSize: 14
        }
    }
}
