import QtQuick
import Xingyu.Components

// One entry of the user page: a label and the "next" arrow on a white card.
UserCard {
    id: row
    property string label
    property string value: ""
    signal picked()
    height: 52
    Text {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        font.family: Theme.fontFamily
        font.pixelSize: 15
    }
    Text {
        anchors.right: arrow.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: row.value
        color: Theme.grey
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
    Text {
        id: arrow
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: "›"
        color: Theme.grey
        font.pixelSize: 20
    }
    ActionArea {
        anchors.fill: parent
        label: row.label
        showTip: false
        onClicked: row.picked()
    }
}
