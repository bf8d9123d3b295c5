import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Xingyu.Components
import Xingyu.Upgrade

// A notice with one button: title, a text or a picture, and the button that closes it.
Popup {
    id: root
    property string title: ""
    property string content: ""
    property string button: "确定"
    property bool isImage: false
    property bool shellGuide: false
    // Closed for a while by the screen tour, not answered.
    property bool parked: false
    // Closed by the screen tour moving on: not an answer either.
    property bool quiet: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Platform.isDesk ? 350 : 300
    modal: true
    // Keys go to the layer on top, never to the page behind it.
    focus: true
    padding: 20
    // Esc answers it as its button does; a click outside does not.
    closePolicy: Popup.CloseOnEscape
    background: Rectangle {
        radius: Theme.dialogRadius
        color: "white"
    }
    onClosed: {
        if (parked)
            return
        if (!quiet)
            Upgrade.panelClosed(shellGuide)
        destroy()
    }

    contentItem: ColumnLayout {
        spacing: 15
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.bold: true
            wrapMode: Text.Wrap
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
            sourceSize.width: 600
            source: root.isImage ? root.content : ""
            // A picture that cannot be loaded is named, never left as an empty box.
            Text {
                objectName: "noticePictureFailure"
                anchors.centerIn: parent
                width: parent.width
                visible: parent.status === Image.Error
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAnywhere
                textFormat: Text.PlainText
                text: "图片无法打开：地址 " + root.content + " 没有应答，请检查网络或服务后再试。"
                color: Theme.grey
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }
        AsyncButton {
            Layout.fillWidth: root.isImage
            Layout.alignment: Qt.AlignRight
            Layout.minimumWidth: 70
            stadium: true
            color: Theme.red
            text: root.button
            task: function () {
                root.close()
            }
        }
    }
}
