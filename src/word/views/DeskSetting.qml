import QtQuick
import Xingyu.Components
import Xingyu.AiChat
import Xingyu.Word

// The desktop settings page: model settings on the left, the key panel on the right.
Item {
    id: root
    property alias settingsPanel: settings

    component Card: Item {
        default property alias content: holder.data
        // A soft shadow from stacked translucent frames (no shader effects).
        Repeater {
            model: 3
            Rectangle {
                required property int index
                anchors.fill: parent
                anchors.margins: -(index + 1)
                radius: Theme.cardRadius + index + 1
                color: Qt.rgba(0, 0, 0, 0.025)
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.cardRadius
            color: "white"
        }
        Item {
            id: holder
            anchors.fill: parent
        }
    }

    Card {
        x: 20
        y: 20
        width: (root.width - 50) / 2
        height: root.height - 40
        OpenAiSettingPanel {
            id: settings
            anchors.fill: parent
        }
    }
    Card {
        x: 20 + (root.width - 50) / 2 + 10
        y: 20
        width: (root.width - 50) / 2
        height: root.height - 40
        KeySettingPanel {
            anchors.fill: parent
            showTitle: true
        }
    }
}
