import QtQuick
import QtQuick.Controls
import Xingyu.Components

// A pressable area around any face (icon, text, row): it grabs its presses, so nothing under it
// fires too; it takes keyboard focus (Tab), shows a focus ring while focused from the keyboard,
// runs on Enter and Space, names itself to screen readers and shows its tip (with the shortcut
// that also runs it) on hover.
AbstractButton {
    id: root
    // What a screen reader says; also the hover tip when no tip is given.
    property string label: ""
    property string tip: ""
    // The shortcut's text, e.g. "Ctrl+N", shown in the tip (the shortcut itself lives where it acts).
    property string shortcutText: ""
    property int ringRadius: 4
    property color ringColor: Theme.primary
    property bool showTip: true
    signal menuRequested()

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 0
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: root.clicked()

    Keys.onReturnPressed: function (event) {
        if (root.enabled)
            root.clicked()
    }
    Keys.onEnterPressed: function (event) {
        if (root.enabled)
            root.clicked()
    }
    Keys.onMenuPressed: root.menuRequested()
    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
            event.accepted = true
            root.menuRequested()
        }
    }

    // The focus ring above the face, whatever the face paints.
    Rectangle {
        z: 100
        anchors.fill: parent
        visible: root.visualFocus
        color: "transparent"
        radius: root.ringRadius
        border.width: 2
        border.color: root.ringColor
    }

    ToolTip.visible: showTip && hovered && (tip !== "" || label !== "")
    ToolTip.delay: 600
    ToolTip.text: (tip !== "" ? tip : label) + (shortcutText !== "" ? " (" + shortcutText + ")" : "")
}
