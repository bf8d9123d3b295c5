import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Upgrade

// The upgrade package's dialogs, once for the whole window: the update dialog and the notices,
// each notice a popup of its own so that several stack in the order they were asked for.
Item {
    id: root
    property var openNotices: []
    UpdateDialogView {}

    // Closes every notice still open (the screen tour moves on past them).
    function closeNotices() {
        for (const panel of openNotices)
            if (panel)
                panel.close()
        openNotices = []
    }

    Component {
        id: noticeComponent
        NoticePanel {}
    }
    Connections {
        target: Upgrade
        function onPanelRequested(title, content, button, isImage, shellGuide) {
            const panel = noticeComponent.createObject(root, {
                title: title, content: content, button: button, isImage: isImage, shellGuide: shellGuide })
            openNotices = openNotices.concat([panel])
            panel.open()
        }
    }
}
