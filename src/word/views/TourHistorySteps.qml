import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat
import Xingyu.Upgrade
import Xingyu.Word

// The screen tour's history and upgrade steps: saved sessions, a saved conversation in select mode,
// backup and restore, the announcement, the guide and the update dialog. show() answers -1 for a
// step that is not its own.
QtObject {
    required property var tour
    function openHistory() {
        Navigator.push(Qt.resolvedUrl("../AiChat/ChatHistory.qml"), "right2left", 0)
    }
    function showHistory(step) {
        const page = tour.stack.currentItem
        if (step === "history-empty") {
            tour.goHome()
            openHistory()
            return 800
        }
        if (step === "history-second") {
            // The dialogues come from the app's tour code; the second stays in the chat.
            tour.goHome()
            return 2000
        }
        if (step === "history-filled") {
            ChatPage.saveSession()
            tour.chatDialogs.tourAnswerTitle("问候")
            openHistory()
            return 1200
        }
        if (step === "history-swiped") {
            const row = page.findRow(0)
            if (row)
                row.swipe.open(SwipeDelegate.Right)
            return 800
        }
        // "修改" behind the swiped row, as a click on it: the rename dialog.
        if (step === "history-strip-pressed") {
            page.pressStrip(0, "修改")
            return 800
        }
        if (step === "history-chat") {
            page.closeRename()
            page.closeRows()
            page.openSession(0)
            return 1500
        }
        if (step === "history-menu") {
            page.openMenu()
            return 600
        }
        if (step === "history-select") {
            page.closeMenu()
            for (const row of [0, 1, 2])
                page.chat.select(row)
            return 600
        }
        if (step === "history-permission" || (step === "history-backup" && tour.desk)) {
            page.chat.cancelSelect()
            Navigator.pop()
            Qt.callLater(function () { tour.stack.currentItem.askBackup() })
            return 800
        }
        if (step === "history-backup") {
            // The permission dialog's "确定": granted, the backup notice follows.
            History.requestStoragePermission()
            return 800
        }
        if (step === "history-backup-done") {
            History.confirmBackup()
            Qt.callLater(function () { tour.chatDialogs.tourAnswerFolder(tour.backupFolder) })
            return 600
        }
        if (step === "history-restore") {
            page.openRestore()
            return 2500  // the backup's toast is gone before the next screen
        }
        return -1
    }
    function show(step) {
        if (!step.startsWith("upgrade-"))
            tour.upgradeDialogs.tourPark()
        const history = showHistory(step)
        if (history >= 0)
            return history
        if (step === "upgrade-announcement") {
            tour.goHome()
            tour.upgradeDialogs.tourUnparkTitled("星屿公告")
            return 800
        }
        if (step === "upgrade-guide") {
            tour.upgradeDialogs.closeNotices()
            Upgrade.showGuide()
            return 2000
        }
        if (step === "upgrade-dialog") {
            tour.upgradeDialogs.closeNotices()
            tour.upgradeDialogs.tourUnpark(true)
            Upgrade.checkForUpdate()
            return 2000
        }
        if (step === "upgrade-download") {
            Upgrade.confirm()
            return 1500
        }
        return -1
    }
}
