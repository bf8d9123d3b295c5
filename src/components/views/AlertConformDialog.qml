import QtQuick
import QtQuick.Controls
import Xingyu.Components

// Title, grey content and "取消" / "确定". "确定" awaits the confirm task (which resolves to a
// boolean, or to {ok: …}) and closes only on true.
Popup {
    id: root
    property string title: ""
    property string content: ""
    property var confirmTask: null
    property bool busy: false
    signal finished(bool result)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 320
    modal: true
    // Keys go to the layer on top, never to the page behind it.
    focus: true
    padding: 0
    closePolicy: Popup.NoAutoClose
    background: Rectangle {
        radius: 15
        color: "white"
    }

    function accept(answer) {
        busy = false
        const ok = answer === true || (answer && answer.ok === true && answer.value !== false)
        if (ok) {
            finished(true)
            close()
        }
    }

    contentItem: Column {
        Item { width: 1; height: 20 }
        Text {
            width: root.width
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.bold: true
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 12 }
        Text {
            width: root.width - 40
            x: 20
            horizontalAlignment: Text.AlignHCenter
            text: root.content
            color: Theme.grey
            font.family: Theme.fontFamily
            font.pixelSize: 16
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 20 }
        Rectangle { width: root.width; height: 1; color: Theme.divider }
        Row {
            ActionArea {
                width: root.width / 2
                height: 50
                label: "取消"
                showTip: false
                onClicked: {
                    root.finished(false)
                    root.close()
                }
                Text {
                    anchors.centerIn: parent
                    text: "取消"
                    color: Theme.grey
                    font.family: Theme.fontFamily
                    font.pixelSize: 18
                    font.bold: true
                }
            }
            Rectangle { width: 1; height: 50; color: Theme.divider }
            ActionArea {
                width: root.width / 2 - 1
                height: 50
                label: "确定"
                showTip: false
                enabled: !root.busy
                onClicked: {
                    if (!root.confirmTask)
                        return root.accept(true)
                    root.busy = true
                    const r = root.confirmTask()
                    if (r && typeof r.then === "function")
                        r.then(function (answer) { root.accept(answer) })
                    else
                        root.accept(r)
                }
                Text {
                    anchors.centerIn: parent
                    visible: !root.busy
                    text: "确定"
                    font.family: Theme.fontFamily
                    font.pixelSize: 18
                    font.bold: true
                }
                Spinner {
                    anchors.centerIn: parent
                    visible: root.busy
                    color: Theme.primary
                    size: 20
                }
            }
        }
    }
}
