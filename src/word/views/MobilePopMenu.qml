pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat
import Xingyu.Word

// The phone chat bar's overflow menu: save the conversation, the help sheet, export and share.
// Refused while an answer is on its way.
ActionArea {
    id: root
    objectName: "phoneMenuButton"
    width: 36
    height: 36
    label: "更多"
    onClicked: root.openMenu()
    onMenuRequested: root.openMenu()
    function openMenu() { menu.popup(root, 0, root.height) }
    function openHelp() { helpSheet.open() }
    function closeAll() {
        menu.close()
        helpSheet.close()
    }

    Icon {
        anchors.centerIn: parent
        name: Icons.more
        size: 22
        color: "#333333"
    }

    component Entry: MenuItem {
        id: entry
        property string glyph
        property string value
        contentItem: Row {
            spacing: 10
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: entry.glyph
                size: 18
                color: "#333333"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: entry.text
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
        }
        onTriggered: if (ChatPage.menuChosen(value) && value === "help") root.openHelp()
    }
    Menu {
        id: menu
        width: 150
        Entry { text: "保存对话"; value: "save"; glyph: Icons.save }
        Entry { text: "使用帮助"; value: "help"; glyph: Icons.help }
        Entry { text: "导出分享"; value: "share"; glyph: Icons.share }
    }
    HelpSheet { id: helpSheet }
}
