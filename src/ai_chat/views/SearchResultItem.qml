import QtQuick
import QtQuick.Controls
import Xingyu.Components

// One search result: the session's title and the message's date over the text around the match,
// the match in the app's colour. A click or Enter opens it.
ItemDelegate {
    id: item
    required property int index
    required property string title
    required property string date
    required property string snippet
    signal chosen()

    height: 72
    padding: 0
    focusPolicy: Qt.StrongFocus
    Accessible.name: title + "，" + date + "，" + snippet.replace(/<\/?mark>/g, "").replace(/&lt;/g, "<")
                                              .replace(/&gt;/g, ">").replace(/&quot;/g, "\"").replace(/&amp;/g, "&")
    onClicked: item.chosen()
    Keys.onReturnPressed: item.chosen()
    Keys.onEnterPressed: item.chosen()
    background: Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        radius: Theme.cardRadius
        color: item.down ? Theme.lightGrey : "white"
        border.width: item.highlighted || item.visualFocus ? 2 : 0
        border.color: Theme.primary
    }
    contentItem: Face {
        title: item.title
        date: item.date
        snippet: item.snippet
    }

    // The face: a type of its own, so the ids inside do not make the deferred content item immediate.
    component Face: Column {
        id: face
        property string title
        property string date
        property string snippet
        leftPadding: 24
        rightPadding: 24
        topPadding: 12
        spacing: 6
        Row {
            width: face.width - 48
            Text {
                width: parent.width - dateText.width
                text: face.title
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.bold: true
            }
            Text {
                id: dateText
                text: face.date
                color: Theme.grey
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
        }
        Text {
            width: face.width - 48
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.StyledText
            // The model escapes the text and marks the match; the mark takes the app's colour.
            text: face.snippet.replace(/<mark>/g, "<font color=\"" + Theme.primary + "\"><b>")
                              .replace(/<\/mark>/g, "</b></font>")
            color: Theme.letterAvatar
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
    }
}
