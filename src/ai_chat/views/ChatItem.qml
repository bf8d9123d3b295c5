import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat

// One message: the user's question on the right, an answer on the left under the logo, the app's
// own messages in the middle. Answers being asked for or streaming show the cursor and "停止发送".
Item {
    id: item
    required property int index
    required property string generateId
    required property int type
    required property string status
    required property int subType
    required property string content
    required property int cost
    required property int multiple
    required property bool selected
    required property bool isLast
    property bool selectMode: false
    // The list's one shared 800 ms blink.
    property bool cursorOn: true

    readonly property bool isQuestion: type === 0
    readonly property bool isSystem: type === 2
    readonly property bool running: status === "waiting" || status === "start" || (status === "typing" && !isSystem)
    readonly property bool loading: running && content === ""
    readonly property real bubbleMax: width * (Platform.isDesk ? 0.7 : 0.78)

    implicitHeight: Math.max(row.implicitHeight, systemText.visible ? systemText.implicitHeight : 0)
    height: implicitHeight

    // Select mode: a check in front of every message.
    Rectangle {
        id: check
        visible: item.selectMode
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        radius: 9
        border.color: item.selected ? Theme.primary : Theme.grey
        color: item.selected ? Theme.primary : "white"
        Icon { anchors.centerIn: parent; name: Icons.check; size: 13; color: "white"; visible: item.selected }
    }
    TapHandler {
        enabled: item.selectMode
        onTapped: ChatMessages.select(item.index)
    }
    // The detail page, for a finished message (not for a generated page's answer).
    function openDetail() {
        ChatPage.detailOpened()
        Navigator.push(Qt.resolvedUrl("MessageDetailPage.qml"), "fade", -1,
                       { content: ChatMessages.text(item.index), cost: item.cost, multiple: item.multiple })
    }
    TapHandler {
        enabled: !item.selectMode && item.status === "success" && !(item.type === 1 && item.subType === 600)
        onDoubleTapped: item.openDetail()
    }

    Text {
        id: systemText
        visible: item.isSystem
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, item.width * 0.86)
        horizontalAlignment: Text.AlignHCenter
        text: item.status === "error" ? item.content : item.content
        color: item.status === "error" ? Theme.red : "#7A7F85"
        font.family: Theme.fontFamily
        font.pixelSize: 12
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }

    RowLayout {
        id: row
        visible: !item.isSystem
        layoutDirection: item.isQuestion ? Qt.RightToLeft : Qt.LeftToRight
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: item.selectMode ? 40 : 16
        anchors.rightMargin: 16
        spacing: 8

        Item {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            AuthUserAvatar { visible: item.isQuestion; size: 36 }
            Image {
                visible: !item.isQuestion
                width: 36
                height: 36
                sourceSize: Qt.size(72, 72)
                source: "image://xy/logo"
            }
        }
        Rectangle {
            id: bubble
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: Math.min(item.bubbleMax, Math.max(body.implicitWidth, stopRow.visible ? stopRow.implicitWidth : 0) + 24)
            Layout.preferredHeight: column.implicitHeight + 20
            radius: 8
            color: item.isQuestion ? Theme.primary : "white"

            Column {
                id: column
                x: 12
                y: 10
                width: bubble.width - 24
                spacing: 6
                TextEdit {
                    id: body
                    visible: !item.loading
                    width: parent.width
                    readOnly: true
                    selectByMouse: Platform.isDesk
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: item.status === "error" ? "发生异常: " + item.content + " !" : item.content
                    color: item.status === "error" ? Theme.red : item.isQuestion ? "white" : "#1F2329"
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
                Rectangle {
                    visible: item.running
                    width: 4
                    height: 16
                    color: item.cursorOn ? "black" : "transparent"
                }
                Row {
                    id: stopRow
                    visible: item.running && !item.isQuestion
                    spacing: 4
                    Icon { name: Icons.stop; size: 20; color: Theme.red }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "停止发送"
                        color: Theme.red
                        font.family: Theme.fontFamily
                        font.pixelSize: 10
                    }
                    TapHandler { onTapped: ChatPage.stop() }
                }
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                enabled: !item.selectMode && !item.running
                onTapped: function (point) { menu.popup(bubble, point.position.x, point.position.y - 20) }
            }
            TapHandler {
                enabled: !item.selectMode && !item.running && !Platform.isDesk
                onLongPressed: menu.popup(bubble, point.position.x, point.position.y - 20)
            }
        }
        Item { Layout.fillWidth: true }
    }

    Menu {
        id: menu
        MenuItem {
            text: "复制"
            onTriggered: ChatPage.copy(ChatMessages.text(item.index))
        }
        MenuItem {
            text: "多选"
            onTriggered: ChatMessages.select(item.index)
        }
        MenuItem {
            text: "删除"
            visible: item.subType === 0
            height: visible ? implicitHeight : 0
            onTriggered: ChatMessages.remove(item.index)
        }
        MenuItem {
            text: "消息详情"
            onTriggered: item.openDetail()
        }
    }
}
