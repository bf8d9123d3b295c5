pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// The help panel: ready-made prompts and community questions in two tabs. A tapped row is handed
// out through chosen(entry); the host decides what happens and closes itself.
Item {
    id: root
    signal chosen(var entry)
    property int tab: 0
    property var prompts: []
    property var questions: []

    // Filled each time the panel opens, so a refreshed list shows.
    function load() {
        prompts = ChatPage.helpEntries(true)
        questions = ChatPage.helpEntries(false)
    }
    Component.onCompleted: load()

    Row {
        id: tabs
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        height: 40
        spacing: 32
        Repeater {
            model: ["预置示例", "社区问答"]
            ActionArea {
                id: tabEntry
                required property string modelData
                required property int index
                objectName: "helpTab" + index
                width: tabLabel.implicitWidth + 16
                height: tabs.height
                label: modelData
                showTip: false
                // The first tab holds the focus when the panel opens.
                focus: index === 0
                Accessible.role: Accessible.PageTab
                Accessible.selected: root.tab === index
                onClicked: root.tab = tabEntry.index
                Text {
                    id: tabLabel
                    anchors.centerIn: parent
                    text: tabEntry.modelData
                    color: root.tab === tabEntry.index ? Theme.primary : "#555555"
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.bold: root.tab === tabEntry.index
                }
                RoundRectTabIndicator {
                    objectName: "tabIndicator"
                    visible: root.tab === tabEntry.index
                }
            }
        }
    }
    Rectangle {
        id: divider
        anchors.top: tabs.bottom
        anchors.topMargin: 4
        width: parent.width
        height: 1
        color: Theme.divider
    }
    ListView {
        objectName: "helpList"
        anchors.top: divider.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: root.tab === 0 ? root.prompts : root.questions
        ScrollBar.vertical: ScrollBar {}
        delegate: ActionArea {
            id: entry
            required property var modelData
            width: ListView.view.width
            height: text.implicitHeight + 24
            label: modelData.question
            showTip: false
            Accessible.role: Accessible.ListItem
            onClicked: root.chosen(entry.modelData)
            Text {
                id: text
                anchors.verticalCenter: parent.verticalCenter
                x: 16
                width: parent.width - 32
                text: entry.modelData.question + "  →"
                color: "#1F2329"
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            Rectangle {
                anchors.bottom: parent.bottom
                x: 16
                width: parent.width - 32
                height: 1
                color: Theme.divider
            }
        }
    }
}
