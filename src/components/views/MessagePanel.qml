import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Xingyu.Components

// The body of most confirmation dialogs: warning glyph and title, the content (text, or a
// picture when isImage), "取消" and the confirm button, and a third button when both otherText
// and otherTask are given. The tasks close the dialog themselves; "取消" emits cancelled().
Item {
    id: root
    property string title: ""
    property string content: ""
    property string confirmLabel: "确定"
    property var confirmTask: null
    property bool isImage: false
    property string otherText: ""
    property var otherTask: null
    readonly property bool showOther: otherText !== "" && otherTask !== null
    signal cancelled()

    implicitWidth: Platform.isDesk ? 350 : 300
    implicitHeight: column.implicitHeight + 40

    RowLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10

        Icon {
            visible: Platform.isDesk && !root.isImage
            Layout.alignment: Qt.AlignTop
            name: Icons.warning
            color: Theme.orange
            size: 22
        }
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: 15

            RowLayout {
                Layout.alignment: Platform.isDesk ? Qt.AlignLeft : Qt.AlignHCenter
                spacing: 6
                Icon {
                    visible: !Platform.isDesk && !root.isImage
                    name: Icons.warning
                    color: Theme.orange
                    size: 20
                }
                Text {
                    Layout.maximumWidth: root.width - (Platform.isDesk ? 80 : 60)
                    text: root.title
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    wrapMode: Text.Wrap
                }
            }
            Text {
                visible: !root.isImage
                Layout.fillWidth: true
                text: root.content
                font.family: Theme.fontFamily
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            Image {
                visible: root.isImage
                Layout.fillWidth: true
                Layout.preferredHeight: visible ? 200 : 0
                fillMode: Image.PreserveAspectFit
                source: root.isImage ? root.content : ""
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Layout.fillWidth: root.isImage
                spacing: 10
                DialogCancelButton {
                    visible: !root.isImage
                    onClicked: root.cancelled()
                }
                DialogConfirmButton {
                    text: root.confirmLabel
                    task: root.confirmTask
                    Layout.fillWidth: root.isImage
                }
                DialogConfirmButton {
                    visible: root.showOther && !root.isImage
                    text: root.otherText
                    task: root.otherTask
                }
            }
        }
    }
}
