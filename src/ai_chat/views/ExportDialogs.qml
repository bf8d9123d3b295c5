pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Xingyu.Components
import Xingyu.AiChat

// The questions of "导出", shown once for the whole window: the file's format, then (desktops)
// the folder, which opens in the user's documents.
Item {
    id: root
    // A format chosen: 0 Markdown, 1 HTML, 2 PDF.
    function choose(format) {
        formatDialog.chosen = true
        formatDialog.close()
        Export.chooseFormat(format)
    }

    Popup {
        id: formatDialog
        objectName: "exportFormatDialog"
        property bool chosen: false
        property string title: ""
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 280
        modal: true
        focus: true
        padding: 20
        background: Rectangle { radius: Theme.dialogRadius; color: "white" }
        onOpened: formats.itemAt(0).forceActiveFocus()
        onClosed: if (!chosen) Export.chooseFormat(-1)
        Column {
            spacing: 10
            Text {
                text: formatDialog.title
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.bold: true
            }
            Repeater {
                id: formats
                model: [{ label: "Markdown 文档 (.md)", name: "markdown" }, { label: "网页 (.html)", name: "html" },
                        { label: "PDF 文档 (.pdf)", name: "pdf" }]
                ActionArea {
                    id: entry
                    required property var modelData
                    required property int index
                    objectName: "exportFormat-" + modelData.name
                    width: 240
                    height: 40
                    label: modelData.label
                    showTip: false
                    KeyNavigation.down: entry.index < 2 ? formats.itemAt(entry.index + 1) : null
                    KeyNavigation.up: entry.index > 0 ? formats.itemAt(entry.index - 1) : null
                    onClicked: root.choose(entry.index)
                    Rectangle {
                        anchors.fill: parent
                        radius: 6
                        color: entry.hovered ? "#EEF3FF" : "#F5F6F7"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 14
                        text: entry.modelData.label
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                    }
                }
            }
        }
    }

    FolderDialog {
        id: folderDialog
        objectName: "exportFolderDialog"
        property bool answered: false
        currentFolder: Export.startFolder()
        onAccepted: {
            answered = true
            const chosen = String(selectedFolder) !== "" ? selectedFolder : currentFolder
            Export.answerFolder(decodeURIComponent(String(chosen).replace(/^file:\/\//, "")))
        }
        onRejected: if (!answered) Export.dismissFolder()
    }

    // While the file is written (a long PDF takes seconds): a note that takes no input.
    Popup {
        objectName: "exportBusy"
        parent: Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height - 80 : 0
        visible: Export.busy
        modal: false
        focus: false
        closePolicy: Popup.NoAutoClose
        padding: 12
        background: Rectangle { radius: Theme.dialogRadius; color: "#CC000000" }
        Row {
            spacing: 8
            Spinner { anchors.verticalCenter: parent.verticalCenter; color: "white" }
            Text {
                text: "正在导出…"
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 14
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Connections {
        target: Export
        function onFormatRequested(title) {
            formatDialog.title = title
            formatDialog.chosen = false
            formatDialog.open()
        }
        function onFolderRequested(title) {
            folderDialog.title = title
            folderDialog.answered = false
            folderDialog.currentFolder = Export.startFolder()
            folderDialog.open()
        }
    }
}
