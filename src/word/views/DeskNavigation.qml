import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat
import Xingyu.Upgrade
import Xingyu.Word

// The desktop home: the left bar, then the top bar over the chat, settings and user pages.
Item {
    id: root
    property int currentIndex: 0
    // The shell is built once per login: the update, announcement, usable-version and guide checks.
    Component.onCompleted: Upgrade.shellShown()

    function showPage(index) {
        currentIndex = index
    }
    // Ctrl+F: the find bar while the chat page shows; elsewhere the history search.
    signal findRequested()
    onFindRequested: {
        if (currentIndex === 0)
            (pages.children[0] as DeskChatHome).openFind()
        else
            focusHistorySearch()
    }
    function command(name) {
        if (name === "settings")
            return showPage(1)
        if (name === "copyAnswer")
            return ChatPage.copyLastAnswer()
        if (name === "find")
            return findRequested()
        if (name === "searchHistory")
            return focusHistorySearch()
        showPage(0)
        if (name === "new" && ChatPage.clearEnabled)
            ChatPage.showClearDialog()
        else if (name === "help")
            helpDrawer.open()
    }
    // The history page, its search field taking the keyboard.
    function focusHistorySearch() {
        Navigator.push(Qt.resolvedUrl("../AiChat/ChatHistory.qml"), "right2left", -1, { searchOnOpen: true })
    }
    // A search result in the working session: the chat page, at that message.
    Connections {
        target: HistorySearch
        function onChatMessageRequested(id, generateId, createAt) {
            root.showPage(0)
            chatHome.showMessage(id, generateId, createAt)
        }
    }
    function tour(step) {
        topBar.statusWidget().closePopups()
        helpDrawer.close()
        pages.children[0].closeMenus()
        if (step === "status-picker")
            topBar.statusWidget().openPicker()
        else if (step === "key-popup")
            topBar.statusWidget().openKeyPopup()
        else if (step === "settings")
            showPage(1)
        else if (step === "settings-invalid")
            pages.children[1].settingsPanel.tourSubmit("1.5")
        else if (step === "settings-saved")
            pages.children[1].settingsPanel.tourSubmit("0.8")
        else if (step === "user")
            showPage(2)
        else if (step === "help")
            helpDrawer.open()
        else if (step === "item-menu")
            pages.children[0].openLastMenu()
    }

    // The help panel in the end drawer: a chosen entry is asked or shown at once.
    // A modal popup rather than a Drawer: Qt 6.4's drawer lets presses through to the top bar under
    // it while it slides in.
    Popup {
        id: helpDrawer
        parent: Overlay.overlay
        width: 380
        height: parent ? parent.height : root.height
        x: parent ? parent.width - width : 0
        y: 0
        modal: true
        focus: true
        padding: 0
        onAboutToShow: helpPanel.load()
        enter: Transition { NumberAnimation { property: "x"; from: helpDrawer.parent.width; duration: 200 } }
        exit: Transition {
            NumberAnimation { property: "x"; to: helpDrawer.parent.width; duration: 200 }
        }
        background: Rectangle { color: "white" }
        HelpQuestionPanel {
            id: helpPanel
            anchors.fill: parent
            onChosen: function (entry) {
                helpDrawer.close()
                ChatPage.chooseHelp(entry.question, entry.answer, entry.isPrompt)
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        LeftNavigationBar {
            Layout.fillHeight: true
            Layout.preferredWidth: 60
            currentIndex: root.currentIndex
            onPicked: function (index) { root.showPage(index) }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            TopBar {
                id: topBar
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                showStatus: root.currentIndex === 0
                showActions: root.currentIndex === 0
                showCoinRefresh: root.currentIndex === 2 && !UserBloc.visitor
                onHelpRequested: helpDrawer.open()
                function statusWidget() { return findChild(topBar, "userStatus") }
                function findChild(item, name) {
                    for (let i = 0; i < item.children.length; ++i) {
                        const c = item.children[i]
                        if (c.objectName === name)
                            return c
                        const found = findChild(c, name)
                        if (found)
                            return found
                    }
                    return null
                }
            }
            // Pages stay alive; only the current one shows.
            Item {
                id: pages
                Layout.fillWidth: true
                Layout.fillHeight: true
                DeskChatHome {
                    id: chatHome
                    anchors.fill: parent
                    visible: root.currentIndex === 0
                }
                DeskSetting {
                    anchors.fill: parent
                    visible: root.currentIndex === 1
                }
                UserPage {
                    anchors.fill: parent
                    visible: root.currentIndex === 2
                }
            }
        }
    }
}
