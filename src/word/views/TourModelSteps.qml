import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat
import Xingyu.Word

// The screen tour's steps with the user's own service: the key panel with the demo stack's address
// and its model list, a reasoning model's answer while it thinks, when it has answered, its thinking
// opened, and the detail with the thinking. The app's tour code sets the address before and clears
// it after these steps. show() answers -1 for a step that is not its own.
QtObject {
    id: steps
    required property var tour
    readonly property var names: ["key-endpoint", "chat-thinking", "chat-thought-end", "chat-thought",
                                  "chat-thought-open", "detail-thinking"]

    // The newest visible item of that name under item (the last answer's block).
    function findNamed(item, name) {
        let found = null
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (!child.visible)
                continue
            if (child.objectName === name)
                found = child
            const inner = steps.findNamed(child, name)
            if (inner)
                found = inner
        }
        return found
    }
    // The last answer from its top, where its thinking is, as after the user's scroll: the list no
    // longer keeps its end in view.
    function showLastTop(home) {
        const list = home ? steps.findNamed(home, "chatList") : null
        if (!list)
            return
        list.positionViewAtIndex(list.count - 1, ListView.Beginning)
        ChatPage.atBottom = false
    }
    function show(step) {
        if (steps.names.indexOf(step) < 0)
            return -1
        const home = steps.tour.home
        if (step === "key-endpoint") {
            if (home)
                home.tour("key-popup")
            return 2500
        }
        if (step === "chat-thinking") {
            if (home)
                home.tour("close-popups")
            ChatPage.send("9.11 和 9.8 哪个大？")
            return 400
        }
        if (step === "chat-thought-end")
            return 9000
        if (step === "chat-thought") {
            steps.showLastTop(home)
            return 300
        }
        if (step === "chat-thought-open") {
            const header = home ? steps.findNamed(home, "thinkingHeader") : null
            if (header)
                header.clicked()
            return 500
        }
        // step === "detail-thinking"
        const block = home ? steps.findNamed(home, "thinkingBlock") : null
        const last = ChatMessages.rowCount() - 1
        Navigator.push(Qt.resolvedUrl("../AiChat/MessageDetailPage.qml"), "fade", -1,
                       { content: ChatMessages.text(last), reasoning: block ? block.reasoning : "", cost: 0,
                         multiple: 1 })
        return 500
    }
}
