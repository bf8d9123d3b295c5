pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Xingyu.Components

// A bottom panel of choices: an optional message row, one row per item, a grey band and "取消".
// items: [{label, note (optional), checked (optional, display only), task}]. A tap closes the
// picker first, then runs the item's task.
Popup {
    id: root
    property string message: ""
    property var items: []

    parent: Overlay.overlay
    x: 0
    // implicitHeight, not height: the window may shrink a popup that overflows, which would loop.
    y: parent ? parent.height - implicitHeight : 0
    width: parent ? parent.width : 360
    modal: true
    // Keys go to the layer on top, never to the page behind it.
    focus: true
    padding: 0
    background: Rectangle { color: "white" }

    // A type of its own, so the ids inside do not make the deferred content item immediate.
    component Body: Column {
        Item {
            visible: root.message !== ""
            width: root.width
            height: visible ? 52 : 0
            Text {
                anchors.centerIn: parent
                text: root.message
                color: Theme.grey
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
        }
        Repeater {
            model: root.items
            ActionArea {
                id: choice
                required property var modelData
                required property int index
                objectName: "pickerChoice" + index
                width: root.width
                height: 52
                label: modelData.label
                tip: modelData.note || ""
                // The first choice takes the focus when the picker opens, so the keyboard starts there.
                focus: index === 0
                onClicked: {
                    const task = choice.modelData.task
                    root.close()
                    if (task)
                        task()
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Rectangle {
                        visible: choice.modelData.checked !== undefined
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        radius: 3
                        border.color: Theme.primary
                        color: choice.modelData.checked ? Theme.primary : "white"
                        Icon { anchors.centerIn: parent; name: Icons.check; size: 12; color: "white" }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: choice.modelData.label
                            color: "black"
                            font.family: Theme.fontFamily
                            font.pixelSize: 16
                        }
                        Text {
                            visible: !!choice.modelData.note
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: choice.modelData.note || ""
                            color: Theme.grey
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                        }
                    }
                }
                Rectangle {
                    visible: choice.index < root.items.length - 1
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.divider
                }
            }
        }
        Rectangle { width: root.width; height: 10; color: Theme.lightGrey }
        ActionArea {
            width: root.width
            height: 50
            label: "取消"
            showTip: false
            onClicked: root.close()
            Text {
                anchors.centerIn: parent
                text: "取消"
                color: "black"
                font.family: Theme.fontFamily
                font.pixelSize: 17
                font.bold: true
            }
        }
    }
    contentItem: Body {}
}
