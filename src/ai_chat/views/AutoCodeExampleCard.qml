import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// One spell of the gallery: its page (the title on desktops, a web-view card on phones), then
// "法术咒语" and the prompt (a tap copies it). Slid sideways it shows the action strip; on
// desktops a right click offers the same actions.
SwipeDelegate {
    id: card
    required property string md5
    required property string title
    required property string contentUrl
    required property string mainPrompt
    required property int index
    property var examples: null
    property real stripRatio: 0.3
    property bool webActive: true
    signal previewRequested(string url)

    width: ListView.view ? ListView.view.width : 360
    padding: 0
    topPadding: 6
    bottomPadding: 6
    leftPadding: 12
    rightPadding: 12
    background: Item {}

    function act(action) {
        swipe.close()
        if (action === "删除") examples.remove(md5)
        else if (action === "置顶") examples.pin(md5)
        else if (action === "分享") examples.share(md5)
        else if (Platform.isDesk) examples.openInBrowser(md5)
        else card.previewRequested(contentUrl)
    }

    // The white card around a column: a type of its own, so the column's id does not make the
    // deferred content item immediate.
    component Face: Rectangle {
        default property alias content: column.data
        implicitHeight: column.implicitHeight + 24
        radius: Theme.cardRadius
        color: "white"
        Column {
            id: column
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 10
        }
    }

    ContextMenuRegion {
        enabled: Platform.isDesk
        menu: Menu {
            id: actionMenu
            objectName: "spellMenu"
            // Made in a context of its own, as the strip below.
            // qmllint disable unqualified
            Instantiator {
                model: card.examples ? card.examples.actions : []
                delegate: MenuItem {
                    required property string modelData
                    text: modelData
                    onTriggered: card.act(modelData)
                }
                onObjectAdded: (index, object) => actionMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => actionMenu.removeItem(object)
            }
            // qmllint enable unqualified
        }
    }

    // The delegate keeps the presses on its strip from the strip's own items, so the card hears
    // them: which action a press is on follows from where it is.
    function actionAt(x) {
        const actions = examples ? examples.actions : []
        const stripWidth = (width - leftPadding - rightPadding) * stripRatio
        const left = width - rightPadding - stripWidth
        if (swipe.position >= 0 || actions.length === 0 || x < left || x > width - rightPadding)
            return ""
        return actions[Math.min(actions.length - 1, Math.floor((x - left) / (stripWidth / actions.length)))]
    }
    readonly property string pressedAction: stripTap.pressed ? actionAt(stripTap.point.position.x) : ""
    TapHandler {
        id: stripTap
        enabled: card.swipe.position < 0
        onTapped: function (eventPoint) {
            const action = card.actionAt(eventPoint.position.x)
            if (action !== "")
                card.act(action)
        }
    }

    contentItem: Face {
        Text {
            visible: Platform.isDesk
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: card.title
            color: Theme.primary
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 35
            TapHandler { onTapped: card.examples.openInBrowser(card.md5) }
        }
        Loader {
            active: !Platform.isDesk
            visible: active
            width: parent.width
            height: active ? 500 : 0
            // Made by Qt 6.4's Loader in a context of its own (see swipe.right below).
            // qmllint disable unqualified
            sourceComponent: WebViewCard {
                source: card.contentUrl
                cardHeight: 500
                active: card.webActive
            }
            // qmllint enable unqualified
        }
        Text {
            text: "法术咒语"
            color: Theme.primary
            font.bold: true
            font.family: Theme.fontFamily
            font.pixelSize: 14
            TapHandler { onTapped: card.examples.copyPrompt(card.md5) }
        }
        Text {
            width: parent.width
            text: card.mainPrompt
            wrapMode: Text.Wrap
            color: "#1F2329"
            font.family: Theme.fontFamily
            font.pixelSize: 14
            TapHandler { onTapped: card.examples.copyPrompt(card.md5) }
        }
    }

    // Qt 6.4's SwipeDelegate makes this in a context of its own, which a component bound to this
    // file (pragma ComponentBehavior: Bound) refuses; unbound, qmllint does not see the ids from here.
    // qmllint disable unqualified
    swipe.right: Row {
        anchors.right: parent.right
        anchors.rightMargin: card.rightPadding
        anchors.top: parent.top
        anchors.topMargin: card.topPadding
        height: card.height - card.topPadding - card.bottomPadding
        width: (card.width - card.leftPadding - card.rightPadding) * card.stripRatio
        Repeater {
            model: card.examples ? card.examples.actions : []
            Rectangle {
                required property string modelData
                required property int index
                width: parent.width / (card.examples ? card.examples.actions.length : 1)
                height: parent.height
                objectName: "strip-" + modelData
                readonly property color tone: modelData === "删除" ? Theme.red : modelData === "置顶" ? Theme.grey
                                            : modelData === "完整预览" ? "#1976D2" : Theme.primary
                color: card.pressedAction === modelData ? Qt.darker(tone, 1.2) : tone
                radius: index === (card.examples.actions.length - 1) ? Theme.cardRadius : 0
                Text {
                    anchors.centerIn: parent
                    width: parent.width - 8
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: parent.modelData
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }
        }
    }
    // qmllint enable unqualified
}
