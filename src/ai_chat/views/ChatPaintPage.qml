import QtCore
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Xingyu.Components
import Xingyu.AiChat

// "图片预览": the chat picture on blue, 20 from every edge, scrolled vertically; "保存图片" saves it.
// The title bar moves the desktop window. Closing the page ends select mode.
Rectangle {
    id: root
    AnalyticsPage { page: "create_share_image"; active: root.visible }
    color: "#448AFF"
    Component.onDestruction: ChatPicture.closed()

    function scrollToEnd() {
        list.positionViewAtEnd()
    }

    CustomAppBar {
        id: bar
        width: parent.width
        title: "图片预览"
        showBack: true
        onBack: Navigator.pop()
        actions: [
            Text {
                objectName: "savePictureAction"
                text: "保存图片"
                color: Theme.primary
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.bold: true
                TapHandler { onTapped: ChatPicture.save() }
            }
        ]
    }
    // Shown at its own width when it fits, else narrowed to fit; in tiles made only while on screen,
    // so a long conversation never becomes one huge texture.
    ListView {
        id: list
        objectName: "pictureTiles"
        readonly property real scale: ChatPicture.pictureWidth > 0
                                      ? Math.min(1, (width - 40) / ChatPicture.pictureWidth) : 1
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        model: ChatPicture.tileCount
        header: Item { height: 20 }
        footer: Item { height: 20 }
        // Qt 6.4's ListView makes header and footer in a context of their own, which a component bound
        // to this file (pragma ComponentBehavior: Bound) refuses; unbound, qmllint does not see the
        // ids from the delegate.
        // qmllint disable unqualified
        delegate: ChatPictureTile {
            required property int index
            tile: index
            x: (list.width - width) / 2
            width: ChatPicture.pictureWidth * list.scale
            height: Math.min(ChatPicture.tileHeight, ChatPicture.pictureHeight - index * ChatPicture.tileHeight)
                    * list.scale
        }
        // qmllint enable unqualified
    }
    FolderDialog {
        id: folderDialog
        property bool answered: false
        // The user's pictures, not the folder the app was started in.
        currentFolder: StandardPaths.standardLocations(StandardPaths.PicturesLocation)[0]
        onAccepted: {
            answered = true
            ChatPicture.answerFolder(decodeURIComponent(String(selectedFolder).replace(/^file:\/\//, "")))
        }
        onRejected: if (!answered) ChatPicture.dismissFolder()
    }
    Connections {
        target: ChatPicture
        function onFolderRequested(title) {
            folderDialog.title = title
            folderDialog.answered = false
            folderDialog.open()
        }
    }
}
