import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat
import Xingyu.Word

// The help panel as a sheet at the bottom right (phones): 500 wide at most, 61.8 % of the window
// high, curved top corners. A chosen entry is asked or shown once the sheet has closed.
Popup {
    id: root
    property var entry: null
    parent: Overlay.overlay
    width: Math.min(500, parent ? parent.width : 500)
    height: (parent ? parent.height : 844) * 0.618
    x: parent ? parent.width - width : 0
    y: parent ? parent.height - height : 0
    modal: true
    // Keys go to the layer on top, never to the page behind it.
    focus: true
    padding: 0
    onAboutToShow: {
        entry = null
        const panel = contentItem as HelpQuestionPanel
        panel.load()
    }
    onClosed: if (entry) ChatPage.chooseHelp(entry.question, entry.answer, entry.isPrompt)
    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: Theme.sheetRadius
            color: "white"
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Theme.sheetRadius
            color: "white"
        }
    }
    contentItem: HelpQuestionPanel {
        onChosen: function (chosen) {
            root.entry = chosen
            root.close()
        }
    }
}
