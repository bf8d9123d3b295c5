pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Xingyu.Components

// A filled button that runs an asynchronous task: busy (spinner, disabled) until the task's
// result arrives, so two quick presses run it once. `task` returns a QmlTask, a promise-like
// object with then(), or nothing for work that is done at once.
Button {
    id: root
    property var task: null
    property bool busy: false
    property color color: Theme.primary
    property color textColor: "white"
    property bool stadium: false
    property int fontSize: 12
    property int runs: 0

    enabled: !busy
    onClicked: run()
    Keys.onReturnPressed: run()
    Keys.onEnterPressed: run()
    Accessible.name: text

    function run() {
        if (busy || !task)
            return
        busy = true
        runs++
        const work = root.task
        let result
        try {
            result = work()
        } catch (e) {
            busy = false
            throw e
        }
        if (result && typeof result.then === "function")
            result.then(function () { root.busy = false })
        else
            busy = false
    }

    // A type of its own, so the label's id does not make the deferred content item immediate.
    component Face: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Text {
            id: label
            anchors.centerIn: parent
            visible: !root.busy
            text: root.text
            color: root.textColor
            font.family: Theme.fontFamily
            font.pixelSize: root.fontSize
            lineHeight: 1.0
        }
        Spinner {
            anchors.centerIn: parent
            visible: root.busy
            size: 16
            color: root.textColor
        }
    }
    contentItem: Face {}
    background: Rectangle {
        implicitHeight: 32
        radius: root.stadium ? height / 2 : 4
        color: root.enabled ? root.color : Qt.lighter(root.color, 1.3)
    }
}
