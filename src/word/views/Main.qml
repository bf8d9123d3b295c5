import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat
import Xingyu.Upgrade
import Xingyu.Word

// The window: on desktops frameless with its own chrome (900 × 660 at least, centred), on phones an
// ordinary phone-sized window. One page stack, driven by the Navigator; the toast overlay on top.
ApplicationWindow {
    id: win
    readonly property bool desk: Platform.isDesk
    // The home screen registers itself here, so the screen tour can reach its pages.
    property var home: null

    title: "星屿"
    flags: desk ? (Qt.Window | Qt.FramelessWindowHint) : Qt.Window
    width: desk ? 900 : 390
    height: desk ? 660 : 844
    minimumWidth: desk ? 900 : 320
    minimumHeight: desk ? 660 : 480
    x: (Screen.width - width) / 2
    y: (Screen.height - height) / 2
    color: Theme.scaffold
    font.family: Theme.fontFamily
    visible: false

    // Shown after the first frame, so the window never flashes empty.
    Component.onCompleted: Qt.callLater(function () {
        if (!win)
            return
        win.visible = true
        win.requestActivate()
    })

    function applyTransition(t) {
        stack.enterMs = t.durationMs
        stack.fromOpacity = t.opacityFrom
        stack.slides = t.slides
    }

    Connections {
        target: Navigator
        function onOperation(action, page, transition, properties) {
            if (action === "pop") {
                if (stack.depth > 1)
                    stack.pop()
                return
            }
            win.applyTransition(transition)
            const operation = transition.durationMs === 0 ? StackView.Immediate : StackView.PushTransition
            if (action === "push")
                stack.push(page, properties, operation)
            else
                stack.replace(null, page, properties, operation)
        }
    }

    StackView {
        id: stack
        anchors.fill: parent
        property int enterMs: 500
        property real fromOpacity: 1.0
        property bool slides: true
        initialItem: SplashPage {}

        component Enter: Transition {
            ParallelAnimation {
                NumberAnimation {
                    property: "opacity"
                    from: stack.fromOpacity
                    to: 1.0
                    duration: stack.enterMs
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Theme.pageCurve
                }
                NumberAnimation {
                    property: "x"
                    from: stack.slides ? stack.width : 0
                    to: 0
                    duration: stack.enterMs
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Theme.pageCurve
                }
            }
        }
        component Leave: Transition {
            ParallelAnimation {
                NumberAnimation {
                    property: "opacity"
                    to: stack.fromOpacity
                    duration: stack.slides ? 0 : stack.enterMs
                }
                NumberAnimation {
                    property: "x"
                    to: stack.slides ? stack.width : 0
                    duration: stack.enterMs
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Theme.pageCurve
                }
            }
        }
        // The page below stays where it is while the new one enters over it.
        component Stay: Transition {
            PauseAnimation { duration: stack.enterMs }
        }
        pushEnter: Enter {}
        pushExit: Stay {}
        replaceEnter: Enter {}
        replaceExit: Stay {}
        popEnter: Transition {}
        popExit: Leave {}
    }

    ChatDialogs { id: chatDialogs }
    UpgradeDialogs { id: upgradeDialogs }
    SpellDialogs {}
    ToastOverlay {}

    function currentPage() {
        return stack.currentItem
    }

    // Resize edges of the frameless window: 6 px sides, 12 px corners; off while maximised.
    Repeater {
        model: win.desk && !WindowOps.maximized ? [
            { edges: Qt.LeftEdge, x: 0, y: 12, w: 6, h: -24, cursor: Qt.SizeHorCursor },
            { edges: Qt.RightEdge, x: -6, y: 12, w: 6, h: -24, cursor: Qt.SizeHorCursor },
            { edges: Qt.TopEdge, x: 12, y: 0, w: -24, h: 6, cursor: Qt.SizeVerCursor },
            { edges: Qt.BottomEdge, x: 12, y: -6, w: -24, h: 6, cursor: Qt.SizeVerCursor },
            { edges: Qt.TopEdge | Qt.LeftEdge, x: 0, y: 0, w: 12, h: 12, cursor: Qt.SizeFDiagCursor },
            { edges: Qt.BottomEdge | Qt.RightEdge, x: -12, y: -12, w: 12, h: 12, cursor: Qt.SizeFDiagCursor },
            { edges: Qt.TopEdge | Qt.RightEdge, x: -12, y: 0, w: 12, h: 12, cursor: Qt.SizeBDiagCursor },
            { edges: Qt.BottomEdge | Qt.LeftEdge, x: 0, y: -12, w: 12, h: 12, cursor: Qt.SizeBDiagCursor }
        ] : []
        Item {
            required property var modelData
            z: 2000
            parent: win.contentItem
            x: modelData.x < 0 ? win.width + modelData.x : modelData.x
            y: modelData.y < 0 ? win.height + modelData.y : modelData.y
            width: modelData.w <= 0 ? win.width + modelData.w : modelData.w
            height: modelData.h <= 0 ? win.height + modelData.h : modelData.h
            HoverHandler { cursorShape: modelData.cursor }
            DragHandler {
                target: null
                onActiveChanged: if (active) WindowOps.startResize(modelData.edges)
            }
        }
    }

    // ---- screen tour (xingyu --screen-tour DIR) ----
    function tourSteps() {
        const common = ["home", "status-picker", "key-popup", "key-set", "chat-streaming", "chat-answer", "detail",
                        "detail-markdown", "detail-code", "detail-code-plain", "code-editor", "agreement",
                        "chat-select", "chat-picture", "chat-picture-band",
                        "item-menu", "select-mode", "help", "spell", "spell-edit", "spell-edited"]
        const spells = ["tour-login", "gallery-own-empty", "gallery-ravo", "gallery-ravo-strip", "tour-own-spells",
                        "gallery-own", "gallery-own-strip"]
        // Phones show the generated page inline in the chat.
        const phone = common.slice()
        phone.splice(common.indexOf("spell") + 1, 0, "chat-spell-card")
        // The account steps end logged out, on the login page, where the spell steps log in anew.
        const history = ["history-empty", "history-second", "history-filled", "history-swiped", "history-chat",
                         "history-select", "history-backup", "history-backup-done", "history-restore",
                         "upgrade-announcement", "upgrade-guide", "upgrade-dialog"]
        // The phone layout asks for the storage permission before its first backup, and downloads
        // the package in the app; a desktop on Linux opens the browser.
        if (!desk) {
            history.splice(history.indexOf("history-backup"), 0, "history-permission")
            history.push("upgrade-download")
        }
        return desk ? ["login-password", "register-invalid"].concat(common, ["settings", "settings-invalid", "settings-saved", "user"],
                                                                      tourAccountSteps, spells, history)
                    : ["login-password", "register-invalid"].concat(phone, ["user", "settings", "settings-invalid", "key-page"],
                                                                      tourAccountSteps, spells, ["preview-web", "preview-local"], history)
    }
    // The spell galleries (after the tour's login), their strips, and the phone's preview pages.
    function tourSpells(step) {
        upgradeDialogs.closeNotices()
        const page = stack.currentItem
        if (page && page.closeHint)
            page.closeHint()
        if (step === "gallery-own-empty" || step === "gallery-ravo" || step === "gallery-own") {
            if (page && page.closeHint)
                Navigator.pop()
            Navigator.push(Qt.resolvedUrl("../AiChat/AutoCodeExamplePage.qml"), "none", -1,
                           { isRecommend: step === "gallery-ravo" })
            return 3000
        }
        if (step === "gallery-ravo-strip" || step === "gallery-own-strip") {
            page.openStrip(0)
            return 1200
        }
        if (step === "preview-web") {
            const url = page.contentUrlAt(0)
            Navigator.push(Qt.resolvedUrl("../AiChat/WebViewExample.qml"), "none", -1, { path: url, isLocal: false })
            return 6000
        }
        if (step === "preview-local") {
            Navigator.pop()
            Navigator.pop()
            SpellActions.preview("index.html\n```html\n<!DOCTYPE html>\n<html><head><title>计数器</title></head>"
                + "<body style=\"font-family: sans-serif; text-align: center\"><h2>计数器</h2>"
                + "<button id=\"b\" style=\"font-size: 28px\" onclick=\"this.textContent = +this.textContent + 1\">0</button>"
                + "<script>Toaster.postMessage('法术已加载，点一下按钮试试！')</script></body></html>\n```\n")
            return 3000
        }
        return 0
    }
    // A new account registered with the stack's SMS code, its pages, coins, avatar and logout.
    readonly property var tourAccountSteps: ["register-countdown", "register-done", "user-online", "account",
        "nickname", "nickname-saved", "clip", "clip-saved", "about", "redeem", "redeem-done", "redeem-again",
        "invite", "user-coins", "logout-dialog", "logged-out"]
    // Both layouts run against one stack: one new account each.
    readonly property string tourPhone: desk ? "13800138000" : "13900139000"
    readonly property string tourPassword: "xingyu2024"
    function tourAccount(step) {
        // The stack's welcome notice comes with the first login page opened from the app.
        if (tourAccountSteps.indexOf(step) > 0)
            upgradeDialogs.closeNotices()
        const page = stack.currentItem
        const push = function (file, properties) {
            Navigator.push(Qt.resolvedUrl(file), "right2left", -1, properties || {})
        }
        if (step === "login-password") {
            push("../Authentication/PwgLoginPage.qml")
            stack.currentItem.fill(tourPhone, tourPassword)
            return 900
        }
        if (step === "register-invalid") {
            Navigator.pop()
            push("../Authentication/RegisterPage.qml")
            stack.currentItem.fill(tourPhone, "", "abc", "abc")
            stack.currentItem.submit()
            return 900
        }
        if (step === "register-countdown") {
            push("../Authentication/LoginPage.qml", { showBack: true })
            push("../Authentication/RegisterPage.qml")
            stack.currentItem.fill(tourPhone, "", tourPassword, tourPassword)
            stack.currentItem.accept()
            stack.currentItem.sendCode()
            return 2500
        }
        if (step === "register-done") {
            page.fill(tourPhone, page.expectedCode.slice(tourPhone.length), tourPassword, tourPassword)
            page.submit()
            return 5000
        }
        if (step === "user-online" || step === "user-coins") {
            if (step === "user-coins")
                Navigator.pop()
            if (home)
                home.tour("user")
            return 1500
        }
        if (step === "account") {
            push("UserAccountPage.qml")
            return 900
        }
        if (step === "nickname") {
            Navigator.push(Qt.resolvedUrl("UserChangeNamePage.qml"), "fade", 200, { name: UserBloc.username })
            return 900
        }
        if (step === "nickname-saved") {
            UserActions.changeName("小屿同学")
            return 2000
        }
        if (step === "clip") {
            push("ClipImagePage.qml", { source: "image://xy/logo" })
            return 900
        }
        if (step === "clip-saved") {
            page.save()
            return 1500
        }
        if (step === "about") {
            Navigator.pop()
            push("AboutApp.qml")
            return 900
        }
        if (step === "redeem") {
            Navigator.pop()
            push("ConvertPage.qml")
            return 2500
        }
        if (step === "redeem-done" || step === "redeem-again") {
            page.fill("XINGYU-DEMO-1000")
            page.submit()
            return 1200
        }
        if (step === "invite") {
            Navigator.pop()
            push("InvitePage.qml")
            return 4500
        }
        if (step === "logout-dialog") {
            push("UserAccountPage.qml")
            stack.currentItem.tourLogoutDialog()
            return 900
        }
        if (step === "logged-out") {
            UserActions.logout()
            return 2500
        }
        return -1
    }
    function tourHome() {
        if (stack.depth > 1)
            stack.pop(null, StackView.Immediate)
    }
    function tourOpenHistory() {
        Navigator.push(Qt.resolvedUrl("../AiChat/ChatHistory.qml"), "right2left", 0)
    }
    function tourHistory(step) {
        const page = stack.currentItem
        if (step === "history-empty") {
            tourHome()
            tourOpenHistory()
            return 800
        }
        if (step === "history-second") {
            // The dialogues come from the app's tour code; the second stays in the chat.
            tourHome()
            return 2000
        }
        if (step === "history-filled") {
            ChatPage.saveSession()
            chatDialogs.tourAnswerTitle("问候")
            tourOpenHistory()
            return 1200
        }
        if (step === "history-swiped") {
            const row = page.findRow(0)
            if (row)
                row.swipe.open(SwipeDelegate.Right)
            return 800
        }
        if (step === "history-chat") {
            page.closeRows()
            page.openSession(0)
            return 1500
        }
        if (step === "history-select") {
            for (const row of [0, 1, 2])
                page.chat.select(row)
            return 600
        }
        if (step === "history-permission" || (step === "history-backup" && desk)) {
            page.chat.cancelSelect()
            Navigator.pop()
            Qt.callLater(function () { stack.currentItem.askBackup() })
            return 800
        }
        if (step === "history-backup") {
            // The permission dialog's "确定": granted, the backup notice follows.
            History.requestStoragePermission()
            return 800
        }
        if (step === "history-backup-done") {
            History.confirmBackup()
            Qt.callLater(function () { chatDialogs.tourAnswerFolder("/tmp") })
            return 600
        }
        if (step === "history-restore") {
            page.openRestore()
            return 600
        }
        return -1
    }
    function tourShow(step) {
        if (!step.startsWith("upgrade-"))
            upgradeDialogs.tourPark()
        const history = tourHistory(step)
        if (history >= 0)
            return history
        if (step === "upgrade-announcement") {
            tourHome()
            upgradeDialogs.tourUnpark(false)
            return 800
        }
        if (step === "upgrade-guide") {
            upgradeDialogs.closeNotices()
            Upgrade.showGuide()
            return 2000
        }
        if (step === "upgrade-dialog") {
            upgradeDialogs.closeNotices()
            upgradeDialogs.tourUnpark(true)
            Upgrade.checkForUpdate()
            return 2000
        }
        if (step === "upgrade-download") {
            Upgrade.confirm()
            return 1500
        }
        const accountWait = tourAccount(step)
        if (accountWait >= 0)
            return accountWait
        if (step === "home") {
            AuthBloc.enterPrivateMode()
            return 1500
        }
        if (step === "key-set") {
            if (home)
                home.tour("close-popups")
            KeySetting.confirm("sk-xingyu-demo")
            return 2500
        }
        if (["chat-answer", "item-menu", "select-mode", "help", "spell-edit"].indexOf(step) >= 0)
            upgradeDialogs.closeNotices()
        if (step === "chat-streaming") {
            if (home)
                home.tour("close-popups")
            ChatPage.send("用 python 写一个排序")
            return 1500
        }
        if (step === "chat-answer")
            return 12000
        if (step === "item-menu") {
            Navigator.pop()
            if (home)
                home.tour("item-menu")
            return 1200
        }
        if (step === "select-mode") {
            if (home)
                home.tour("close-popups")
            const rows = ChatMessages.rowCount()
            ChatMessages.startSelect(rows - 1)
            ChatMessages.select(rows - 2)
            return 0
        }
        if (step === "help")
            ChatPage.cancelSelect()
        if (step === "spell") {
            if (home)
                home.tour("close-popups")
            return 1500
        }
        if (step === "chat-spell-card") {
            if (home)
                home.tour(step)
            return 4000
        }
        if (step === "spell-edit") {
            if (home)
                home.tour("close-popups")
            SpellActions.edit(ChatMessages.generateIdAt(ChatMessages.rowCount() - 2))
            return 1500
        }
        if (step === "spell-edited") {
            stack.currentItem.leave()
            return 1500
        }
        if (step === "detail") {
            const last = ChatMessages.rowCount() - 1
            Navigator.push(Qt.resolvedUrl("../AiChat/MessageDetailPage.qml"), "fade", -1,
                           { content: ChatMessages.text(last), cost: 12, multiple: 8 })
            return 0
        }
        if (step === "detail-markdown") {
            stack.currentItem.markdown = true
            return 0
        }
        if (step === "detail-code") {
            Navigator.pop()
            Navigator.push(Qt.resolvedUrl("../AiChat/MessageDetailPage.qml"), "fade", -1,
                           { content: tourMarkdown(), cost: 12, multiple: 8, markdown: true })
            return 2500
        }
        if (step === "detail-code-plain") {
            stack.currentItem.markdown = false
            return 0
        }
        if (step === "code-editor") {
            Navigator.pop()
            Navigator.push(Qt.resolvedUrl("../Components/CodeEditor.qml"), "fade", -1,
                           { text: tourMarkdown().replace("：```", "：\n\n```") })
            return 2500
        }
        if (step === "agreement") {
            Navigator.pop()
            Navigator.push(Qt.resolvedUrl("../Authentication/ServerPage.qml"), "fade")
            return 1500
        }
        if (step === "chat-select") {
            Navigator.pop()
            // The question and its answer, and the message before them.
            for (let row = Math.max(0, ChatMessages.rowCount() - 3); row < ChatMessages.rowCount(); ++row)
                ChatMessages.select(row)
            return 500
        }
        if (step === "chat-picture") {
            ChatPage.makePicture()
            return 1000
        }
        if (step === "chat-picture-band") {
            stack.currentItem.scrollToEnd()
            return 500
        }
        if (step.startsWith("gallery-") || step.startsWith("preview-"))
            return tourSpells(step)
        if (step === "settings" || step === "user")
            Navigator.pop()
        if (home)
            return home.tour(step)
        return 0
    }

    // A rich answer for the tour's detail and editor steps: a table and code in three languages.
    function tourMarkdown() {
        return ["## 排序算法对比",
                "",
                "| 算法 | 平均复杂度 | 稳定 |",
                "|---|:-:|---|",
                "| 快速排序 | O(n log n) | 否 |",
                "| 归并排序 | O(n log n) | 是 |",
                "",
                "- [x] 支持 **Python**、`C++` 和 ~~Java~~ JavaScript",
                "- 详见 https://example.com",
                "",
                "> 提示：代码块可以横向滚动。",
                "",
                "Python 版本：```python",
                "def quick_sort(items):",
                "    if len(items) <= 1:",
                "        return items  # 已经有序",
                "    pivot, *rest = items",
                "    return quick_sort([x for x in rest if x < pivot]) + [pivot] + quick_sort([x for x in rest if x >= pivot])",
                "```",
                "",
                "```cpp",
                "#include <vector>",
                "template <typename T>",
                "void insertionSort(std::vector<T> &v) {",
                "\tfor (size_t i = 1; i < v.size(); ++i)",
                "\t\tfor (size_t j = i; j > 0 && v[j] < v[j - 1]; --j) std::swap(v[j], v[j - 1]);",
                "}",
                "```",
                "",
                "```javascript",
                "const sorted = [3, 1, 2].sort((a, b) => a - b); // [1, 2, 3]",
                "console.log(`结果: ${sorted}`);",
                "```"].join("\n")
    }
}
