import QtQuick
import Xingyu.Components
import Xingyu.Authentication

// A small round checkbox: a light grey ring, or a blue disc with a white tick. A new `initial`
// from the parent replaces the current state.
Item {
    id: root
    property bool initial: false
    property bool ticked: initial
    property int size: 14
    signal toggled(bool ticked)
    width: size
    height: size
    onInitialChanged: ticked = initial
    function flip() {
        root.ticked = !root.ticked
        root.toggled(root.ticked)
    }
    activeFocusOnTab: true
    Accessible.role: Accessible.CheckBox
    Accessible.name: "同意"
    Accessible.checkable: true
    Accessible.checked: ticked
    Accessible.onToggleAction: root.flip()
    Keys.onSpacePressed: root.flip()
    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        visible: root.activeFocus
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: Theme.primary
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.ticked ? Theme.primary : "transparent"
        border.width: root.ticked ? 0 : 1
        border.color: "#CCCCCC"
    }
    Icon {
        anchors.centerIn: parent
        visible: root.ticked
        name: Icons.check
        size: root.size - 3
        color: "white"
    }
    MouseArea {
        anchors.fill: parent
        anchors.margins: -6
        onClicked: root.flip()
    }
}
