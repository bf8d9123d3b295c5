import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// A labelled settings field: label above (when not empty), a filled 40-high field with a border
// in the theme colour while focused, and a grey note under it.
Column {
    id: root
    property string label: ""
    property string hint: ""
    property string note: ""
    property int radius: 12
    property bool numeric: true
    // The field's fill; on a grey page a white one stands out.
    property color fill: Theme.lightGrey
    property alias text: field.text
    spacing: 6

    Text {
        visible: root.label !== ""
        text: root.label
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
    TextField {
        id: field
        width: root.width
        height: 40
        placeholderText: root.hint
        placeholderTextColor: Theme.grey
        inputMethodHints: root.numeric ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone
        font.family: Theme.fontFamily
        font.pixelSize: 13
        background: Rectangle {
            radius: root.radius
            color: root.fill
            border.width: field.activeFocus ? 1 : root.fill === Theme.lightGrey ? 0 : 1
            border.color: field.activeFocus ? Theme.primary : Theme.divider
        }
    }
    Text {
        visible: root.note !== ""
        width: root.width
        text: root.note
        color: Theme.grey
        font.family: Theme.fontFamily
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
