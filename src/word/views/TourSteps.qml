import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat
import Xingyu.Upgrade
import Xingyu.Word

// The screen tour (xingyu --screen-tour DIR): the screens of each layout in order, and how each is
// reached. The window hands over its page stack, dialogs and home screen.
QtObject {
    id: root
    property bool desk
    property var home
    property var stack
    property var chatDialogs
    property var upgradeDialogs
    // Where the backup step saves: a folder inside the tour's output, never a shared one.
    property string backupFolder

    readonly property TourAccountSteps accountSteps: TourAccountSteps { tour: root }
    readonly property TourSpellSteps spellSteps: TourSpellSteps { tour: root }
    readonly property TourHistorySteps historySteps: TourHistorySteps { tour: root }
    readonly property TourModelSteps modelSteps: TourModelSteps { tour: root }

    // Qt 6.4's lint knows none of a JavaScript array's methods.
    // qmllint disable type
    function steps() {
        const common = ["home", "status-picker", "key-popup", "key-set", "chat-streaming",
                        "chat-streaming-followed", "chat-answer", "detail",
                        "detail-markdown", "detail-code", "detail-code-plain", "code-editor", "agreement",
                        "chat-select", "chat-picture", "chat-picture-band",
                        "item-menu", "select-mode", "help", "chat-rich", "chat-rich-plain"].concat(
                           // The user's own service; the app's tour code sets its address and clears it.
                           ["key-endpoint-set"], modelSteps.names, ["key-endpoint-cleared"],
                           ["spell", "spell-edit", "spell-edited"])
        const spells = ["tour-login", "gallery-own-empty", "gallery-ravo", "gallery-ravo-strip", "tour-own-spells",
                        "gallery-own", "gallery-own-strip"]
        // Phones show the generated page inline in the chat.
        const phone = common.slice()
        phone.splice(common.indexOf("spell") + 1, 0, "chat-spell-card")
        // The account steps end logged out, on the login page, where the spell steps log in anew.
        const history = ["history-empty", "history-second", "history-filled", "history-swiped", "history-strip-pressed",
                         "history-chat",
                         "history-menu", "history-select", "history-backup", "history-backup-done", "history-restore",
                         "upgrade-announcement", "upgrade-guide", "upgrade-dialog"]
        // The phone layout asks for the storage permission before its first backup, and downloads
        // the package in the app; a desktop on Linux opens the browser.
        if (!root.desk) {
            history.splice(history.indexOf("history-backup"), 0, "history-permission")
            history.push("upgrade-download")
        }
        const login = ["login-password", "register-invalid"]
        if (root.desk)
            return login.concat(common, ["settings", "settings-invalid", "settings-saved", "user"],
                                accountSteps.steps, spells, history)
        return login.concat(phone, ["user", "settings", "settings-invalid", "key-page"], accountSteps.steps, spells,
                            ["preview-web", "preview-local"], history)
    }
    // qmllint enable type
    function goHome() {
        if (root.stack.depth > 1)
            root.stack.pop(null, StackView.Immediate)
    }
    function show(step) {
        const modelWait = modelSteps.show(step)
        if (modelWait >= 0)
            return modelWait
        const own = historySteps.show(step)
        if (own >= 0)
            return own
        const accountWait = accountSteps.show(step)
        if (accountWait >= 0)
            return accountWait
        if (step === "home") {
            AuthBloc.enterPrivateMode()
            return 1500
        }
        if (step === "key-set") {
            if (root.home)
                root.home.tour("close-popups")
            KeySetting.confirm("sk-xingyu-demo")
            return 2500
        }
        if (["chat-answer", "item-menu", "select-mode", "help", "spell-edit"].indexOf(step) >= 0)
            root.upgradeDialogs.closeNotices()
        if (step === "chat-streaming") {
            if (root.home)
                root.home.tour("close-popups")
            ChatPage.send("用 python 写一个排序")
            return 1500
        }
        // Later in the same answer: the list has followed it, the stop control in view.
        if (step === "chat-streaming-followed")
            return 2500
        if (step === "chat-answer")
            return 12000
        if (step === "item-menu") {
            Navigator.pop()
            if (root.home)
                root.home.tour("item-menu")
            return 1200
        }
        if (step === "select-mode") {
            if (root.home)
                root.home.tour("close-popups")
            const rows = ChatMessages.rowCount()
            ChatMessages.startSelect(rows - 1)
            ChatMessages.select(rows - 2)
            return 0
        }
        if (step === "help")
            ChatPage.cancelSelect()
        // An answer with math, a table, code and a diagram, drawn as Markdown, then as plain text.
        if (step === "chat-rich") {
            goHome()
            if (root.home)
                root.home.tour("close-popups")
            ChatPage.setMarkdownInChat(true)
            return 4000
        }
        if (step === "chat-rich-plain") {
            ChatPage.setMarkdownInChat(false)
            return 1000
        }
        if (step === "spell") {
            if (root.home)
                root.home.tour("close-popups")
            return 1500
        }
        if (step === "chat-spell-card") {
            if (root.home)
                root.home.tour(step)
            return 4000
        }
        if (step === "spell-edit") {
            if (root.home)
                root.home.tour("close-popups")
            SpellActions.edit(ChatMessages.generateIdAt(ChatMessages.rowCount() - 2))
            return 1500
        }
        if (step === "spell-edited") {
            root.stack.currentItem.leave()
            return 1500
        }
        if (step === "detail") {
            const last = ChatMessages.rowCount() - 1
            Navigator.push(Qt.resolvedUrl("../AiChat/MessageDetailPage.qml"), "fade", -1,
                           { content: ChatMessages.text(last), cost: 12, multiple: 8 })
            return 0
        }
        if (step === "detail-markdown") {
            root.stack.currentItem.markdown = true
            return 0
        }
        if (step === "detail-code") {
            Navigator.pop()
            Navigator.push(Qt.resolvedUrl("../AiChat/MessageDetailPage.qml"), "fade", -1,
                           { content: markdown(), cost: 12, multiple: 8, markdown: true })
            return 2500
        }
        if (step === "detail-code-plain") {
            root.stack.currentItem.markdown = false
            return 0
        }
        if (step === "code-editor") {
            Navigator.pop()
            Navigator.push(Qt.resolvedUrl("../Components/CodeEditor.qml"), "fade", -1,
                           { text: markdown().replace("：```", "：\n\n```") })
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
            root.stack.currentItem.scrollToEnd()
            return 500
        }
        if (step.startsWith("gallery-") || step.startsWith("preview-"))
            return spellSteps.show(step)
        if (step === "settings" || step === "user")
            Navigator.pop()
        if (root.home)
            return root.home.tour(step)
        return 0
    }

    // A rich answer for the tour's detail and editor steps: a table and code in three languages.
    // Qt 6.4's lint knows none of a JavaScript array's methods.
    // qmllint disable type
    function markdown() {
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
    // qmllint enable type
}
