pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// The spell gallery: the recommended spells ("ravo") or the user's own ("我的法术"). Loading,
// then the list or the error view with "点击重试"; the usage hint on the first loads.
Rectangle {
    id: root
    property bool isRecommend: false
    property string title: isRecommend ? "ravo" : "我的法术"
    readonly property alias examples: gallery
    readonly property alias list: list
    color: Theme.scaffold
    property var openCard: null

    function closeCards() {
        if (openCard)
            openCard.swipe.close()
        openCard = null
    }
    // A click anywhere but on the open card's strip closes it (at: in this page's coordinates).
    function tappedAt(at) {
        const card = root.openCard
        if (!card)
            return
        const corner = card.mapToItem(root, 0, 0)
        const y = at.y - corner.y
        if (y < 0 || y > card.height || card.actionAt(at.x - corner.x) === "")
            root.closeCards()
    }
    TapHandler {
        onTapped: function (eventPoint) { root.tappedAt(eventPoint.position) }
    }

    function closeHint() { hint.close() }
    function openStrip(row) {
        const card = list.itemAtIndex(row) as AutoCodeExampleCard
        if (card)
            card.swipe.open(SwipeDelegate.Right)
    }
    function contentUrlAt(row) {
        const card = list.itemAtIndex(row) as AutoCodeExampleCard
        return card ? card.contentUrl : ""
    }

    AnalyticsPage { page: "auto_code_example"; active: root.visible }
    AutoCodeExamples {
        id: gallery
        isRecommend: root.isRecommend
        onHintRequested: function (title, text, button) {
            hint.title = title
            hint.content = text
            hint.confirmLabel = button
            hint.open()
        }
    }

    CustomAppBar {
        id: bar
        width: parent.width
        title: root.title
        showBack: true
        onBack: Navigator.pop()
        actions: [WindowButtons { visible: Platform.isDesk }]
    }
    PageLoading {
        visible: gallery.phase === "loading"
        anchors.centerIn: list
    }
    PageLoadingError {
        visible: gallery.phase === "error"
        anchors.centerIn: list
        onRetry: gallery.retry()
    }
    ListView {
        id: list
        objectName: "spellList"
        visible: gallery.phase === "list"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        topMargin: 6
        bottomMargin: 6
        clip: true
        // Delegates beyond the view are destroyed, and with them their web views.
        cacheBuffer: 0
        model: gallery.spells
        onMovementStarted: root.closeCards()
        // The list keeps the presses on its free space from the page.
        TapHandler {
            onTapped: function (eventPoint) { root.tappedAt(list.mapToItem(root, eventPoint.position)) }
        }
        delegate: AutoCodeExampleCard {
            id: spellCard
            examples: gallery
            swipe.onOpened: {
                if (root.openCard && root.openCard !== spellCard)
                    root.openCard.swipe.close()
                root.openCard = spellCard
            }
            swipe.onClosed: if (root.openCard === spellCard) root.openCard = null
            stripRatio: Platform.isDesk ? 0.3 : root.isRecommend ? 0.5 : 0.8
            onPreviewRequested: function (url) {
                Navigator.push(Qt.resolvedUrl("WebViewExample.qml"), "right2left", -1, { path: url, isLocal: false })
            }
        }
        ScrollBar.vertical: ScrollBar {}
    }
    MessageDialog {
        id: hint
        confirmTask: function () { hint.close() }
    }
}
