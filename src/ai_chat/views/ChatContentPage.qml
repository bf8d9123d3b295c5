import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// The conversation list. It follows the answer while the user is at the end and stops following
// when the user scrolls up; new content jumps to the end when the list is already there.
ListView {
    id: list
    property bool selectMode: false
    property bool atBottom: true

    model: ChatMessages
    clip: true
    spacing: 14
    topMargin: 16
    bottomMargin: 44
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 800
    ScrollBar.vertical: ScrollBar {}

    function jumpToEnd() {
        if (count > 0)
            positionViewAtEnd()
    }
    onMovementEnded: atBottom = contentY + height + 2 >= contentHeight + bottomMargin
    onContentHeightChanged: if (atBottom && !selectMode) follow.restart()
    onCountChanged: if (atBottom && !selectMode) follow.restart()
    Component.onCompleted: follow.restart()

    // The scroll attempt: 50 ms later, jump to the end when there is content below.
    Timer {
        id: follow
        interval: 50
        onTriggered: list.jumpToEnd()
    }

    // One cursor blink for the whole list, running only while an answer is on its way.
    Timer {
        id: blink
        property bool on: true
        interval: 800
        repeat: true
        running: ChatPage.busy
        onTriggered: on = !on
        onRunningChanged: on = true
    }

    delegate: ChatItem {
        width: list.width
        selectMode: list.selectMode
        cursorOn: blink.on
    }
}
