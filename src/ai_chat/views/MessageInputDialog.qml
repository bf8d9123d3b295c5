import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Xingyu.Components
import Xingyu.AiChat

// A one-line text dialog: title, optional message, the field, "取消" and "确定". The confirm
// callback gets the text; the dialog does not close by itself.
Popup {
    id: root
    property string title: ""
    property string message: ""
    property string hint: ""
    property var confirmTask: null
    signal cancelled()

    function openWith(initialText) {
        field.text = initialText
        open()
        field.forceActiveFocus()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Platform.isDesk ? 350 : Math.min(parent ? parent.width - 40 : 320, 360)
    modal: true
    // Keys go to the layer on top, never to the page behind it.
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 20
    background: Rectangle {
        radius: Theme.dialogRadius
        color: "white"
    }
    onClosed: cancelled()

    // Made with the dialog, as openWith reaches its field, and handed to the content item.
    readonly property ColumnLayout body: ColumnLayout {
        spacing: 12
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.bold: true
        }
        Text {
            visible: root.message !== ""
            Layout.fillWidth: true
            text: root.message
            font.family: Theme.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        TextField {
            id: field
            Layout.fillWidth: true
            placeholderText: root.hint
            placeholderTextColor: Theme.grey
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10
            DialogCancelButton {
                onClicked: root.close()
            }
            DialogConfirmButton {
                text: "确定"
                task: function () { return root.confirmTask ? root.confirmTask(field.text) : null }
            }
        }
    }
    contentItem: body
}
