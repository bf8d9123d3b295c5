import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat
import Xingyu.Upgrade
import Xingyu.Word

// The screen tour's spell steps: the galleries (after the tour's login), their strips, and the
// phone's preview pages.
QtObject {
    required property var tour
    function show(step) {
        tour.upgradeDialogs.closeNotices()
        const page = tour.stack.currentItem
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
}
