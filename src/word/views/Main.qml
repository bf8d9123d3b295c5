pragma ComponentBehavior: Bound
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

    // The room the screen gives a window (without panels and docks): the size and the minimum
    // never exceed it, so at 200 % the window buttons and the input stay on the screen.
    readonly property int roomWidth: Screen.desktopAvailableWidth > 0 ? Screen.desktopAvailableWidth : 100000
    readonly property int roomHeight: Screen.desktopAvailableHeight > 0 ? Screen.desktopAvailableHeight : 100000

    title: "星屿"
    flags: desk ? (Qt.Window | Qt.FramelessWindowHint) : Qt.Window
    width: Math.min(desk ? 900 : 390, roomWidth)
    height: Math.min(desk ? 660 : 844, roomHeight)
    minimumWidth: Math.min(desk ? 900 : 320, roomWidth)
    minimumHeight: Math.min(desk ? 660 : 480, roomHeight)
    color: Theme.scaffold
    font.family: Theme.fontFamily
    visible: false

    // Centred once, inside the screen's available area; afterwards the window stays where the user
    // puts it (no binding, so resizing or maximising never pulls it back).
    function centre() {
        const left = Screen.virtualX + (Screen.desktopAvailableWidth > 0 ? (Screen.desktopAvailableWidth - width) / 2 : 0)
        const top = Screen.virtualY + (Screen.desktopAvailableHeight > 0 ? (Screen.desktopAvailableHeight - height) / 2 : 0)
        x = Math.max(Screen.virtualX, Math.round(left))
        y = Math.max(Screen.virtualY, Math.round(top))
    }

    // Shown after the first frame, so the window never flashes empty.
    // Qt 6.4's lint takes Qt.callLater for a property; it is a method.
    Component.onCompleted: {
        centre()
        Qt.callLater(function () { // qmllint disable type
            if (!win)
                return
            win.visible = true
            win.requestActivate()
        })
    }

    // Window-wide shortcuts. Qt holds them back while a modal layer is open, so they never act
    // behind a dialog. Each is also named in the tooltip of the control it belongs to.
    function command(name) {
        // A saved session's page finds in its own messages.
        const session = stack.currentItem as HistoryChat
        if (name === "find" && session)
            return session.openFind()
        if (win.home && stack.depth === 1 && stack.currentItem === win.home)
            win.home.command(name)
        else
            win.pageCommand(stack.currentItem, name)
    }
    // A page on top of the home that answers shortcuts itself (its own command function) takes them.
    function pageCommand(page, name) {
        if (page && typeof page.command === "function")
            page.command(name)
    }
    Shortcut { sequence: "Ctrl+N"; onActivated: win.command("new") }
    Shortcut { sequence: "Ctrl+,"; onActivated: win.command("settings") }
    Shortcut { sequence: "Ctrl+F"; onActivated: win.command("find") }
    Shortcut { sequence: "Ctrl+Shift+F"; onActivated: win.command("searchHistory") }
    Shortcut { sequence: "Ctrl+Shift+C"; onActivated: win.command("copyAnswer") }
    Shortcut { sequence: "F1"; onActivated: win.command("help") }
    Shortcut { sequence: "Ctrl+Q"; onActivated: Qt.quit() }

    function applyTransition(t) {
        stack.enterMs = t.durationMs
        stack.fromOpacity = t.opacityFrom
        stack.slides = t.slides
    }

    Connections {
        target: Navigator
        function onOperation(action, page, transition, properties) {
            if (action === "pop") {
                if (stack.depth > 1) {
                    stack.pop()
                    leftPages.restart()
                }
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
        objectName: "pageStack"
        anchors.fill: parent
        // Holds the focus when no control does, so Esc and Tab always have somewhere to start.
        focus: true
        // Esc that no layer took: a pushed page goes back; otherwise a running answer stops.
        Keys.onEscapePressed: function (event) {
            if (depth > 1)
                Navigator.pop()
            else if (ChatPage.busy)
                ChatPage.stop()
            else
                event.accepted = false
        }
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

    // Qt 6.4's StackView may leave a popped page shown at the end of its fade (opacity 0.1), over the
    // page below and taking its clicks; once the transition is over, only the current page shows.
    Timer {
        id: leftPages
        interval: stack.enterMs + 100
        onTriggered: {
            for (let i = 0; i < stack.children.length; ++i) {
                const page = stack.children[i]
                if (page !== stack.currentItem && page.visible)
                    page.visible = false
            }
        }
    }

    ChatDialogs { id: chatDialogs }
    ExportDialogs {}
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
            id: edge
            required property var modelData
            z: 2000
            parent: win.contentItem
            x: modelData.x < 0 ? win.width + modelData.x : modelData.x
            y: modelData.y < 0 ? win.height + modelData.y : modelData.y
            width: modelData.w <= 0 ? win.width + modelData.w : modelData.w
            height: modelData.h <= 0 ? win.height + modelData.h : modelData.h
            HoverHandler { cursorShape: edge.modelData.cursor }
            DragHandler {
                target: null
                onActiveChanged: if (active) WindowOps.startResize(edge.modelData.edges)
            }
        }
    }

    // ---- screen tour (xingyu --screen-tour DIR) ----
    TourSteps {
        id: tour
        desk: win.desk
        home: win.home
        stack: stack
        chatDialogs: chatDialogs
        upgradeDialogs: upgradeDialogs
    }
    function tourSteps(backupFolder) {
        tour.backupFolder = backupFolder
        return tour.steps()
    }
    function tourShow(step) {
        return tour.show(step)
    }
}
