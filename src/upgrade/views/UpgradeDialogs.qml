import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Upgrade

// The upgrade package's dialogs, once for the whole window: the update dialog and the notices,
// each notice a popup of its own so that several stack in the order they were asked for.
Item {
    id: root
    UpdateDialogView {}

    Component {
        id: noticeComponent
        NoticePanel {}
    }
    Connections {
        target: Upgrade
        function onPanelRequested(title, content, button, isImage, shellGuide) {
            const panel = noticeComponent.createObject(root, {
                title: title, content: content, button: button, isImage: isImage, shellGuide: shellGuide })
            panel.open()
        }
    }
}
