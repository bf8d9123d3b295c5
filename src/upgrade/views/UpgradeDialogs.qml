import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Upgrade

// The upgrade package's dialogs, once for the whole window: the update dialog and the notices,
// each notice a popup of its own so that several stack in the order they were asked for.
Item {
    id: root
    // Notices put aside by the screen tour, so other screens are shot without them.
    property var parked: []
    // While the tour holds them, new notices are parked as they come.
    property bool holding: false

    function tourPark() {
        const list = shown.slice()
        shown = []
        for (let i = 0; i < list.length; ++i) {
            list[i].parked = true
            list[i].close()
            parked.push(list[i])
        }
        update.parked = true
        holding = true
    }
    function tourUnpark(withUpdate) {
        for (let i = 0; i < parked.length; ++i) {
            parked[i].parked = false
            parked[i].open()
            shown.push(parked[i])
        }
        parked = []
        holding = false
        update.parked = !withUpdate
    }
    property var shown: []
    // The tour's announcement step: the parked notices with this title come back, the others go.
    function tourUnparkTitled(title) {
        const keep = parked.filter(function (panel) { return panel.title === title })
        for (const panel of parked) {
            if (panel.title !== title)
                panel.destroy()
        }
        parked = keep
        tourUnpark(false)
    }

    // Closes every notice still open (the screen tour moves on past them).
    function closeNotices() {
        const list = shown.slice()
        shown = []
        for (const panel of list) {
            panel.quiet = true
            panel.close()
        }
    }

    UpdateDialogView { id: update }

    Component {
        id: noticeComponent
        NoticePanel {}
    }
    Connections {
        target: Upgrade
        function onPanelRequested(title, content, button, isImage, shellGuide) {
            const panel = noticeComponent.createObject(root, {
                title: title, content: content, button: button, isImage: isImage, shellGuide: shellGuide })
            if (root.holding) {
                panel.parked = true
                root.parked.push(panel)
                return
            }
            root.shown.push(panel)
            panel.closed.connect(function () {
                // A panel still open when the window goes closes after the dialogs are gone.
                if (root) root.shown = root.shown.filter(function (p) { return p !== panel })
            })
            panel.open()
        }
    }
}
