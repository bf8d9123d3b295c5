import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Xingyu.Components
import Xingyu.Upgrade

// The update dialog (320 wide): a tap outside never closes it; escape asks the dialog's rules.
Popup {
    id: root
    // The progress bar in the theme's colours, not the style's.
    component ThemeProgressBar: ProgressBar {
        id: bar
        from: 0
        to: 1
        background: Rectangle { implicitHeight: 6; radius: 3; color: Theme.divider }
        contentItem: Item {
            implicitHeight: 6
            Rectangle {
                width: bar.visualPosition * parent.width
                height: parent.height
                radius: 3
                color: Theme.primary
            }
        }
    }
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 320
    modal: true
    // Keys go to the layer on top, never to the page behind it.
    focus: true
    padding: 20
    closePolicy: Popup.NoAutoClose
    property bool parked: false
    visible: Upgrade.dialogOpen && !parked
    background: Rectangle {
        radius: Theme.dialogRadius
        color: "white"
    }

    readonly property bool showBar: Upgrade.progress > 0 && Upgrade.body === ""

    contentItem: ColumnLayout {
        spacing: 14
        focus: true
        Keys.onEscapePressed: Upgrade.back()
        Keys.onBackPressed: Upgrade.back()
        Text {
            Layout.fillWidth: true
            text: Upgrade.title
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.bold: true
        }
        Text {
            visible: !root.showBar
            Layout.fillWidth: true
            text: Upgrade.body
            font.family: Theme.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            visible: root.showBar
            Layout.fillWidth: true
            spacing: 6
            ThemeProgressBar {
                objectName: "updateProgress"
                Layout.fillWidth: true
                value: Upgrade.progress / 100
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    text: Upgrade.percentText
                    color: Theme.grey
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
                Item { Layout.fillWidth: true }
                Text {
                    text: Upgrade.sizeText
                    color: Theme.grey
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10
            DialogCancelButton {
                onClicked: Upgrade.cancel()
            }
            DialogConfirmButton {
                text: "确定"
                task: function () { Upgrade.confirm() }
            }
        }
    }
}
