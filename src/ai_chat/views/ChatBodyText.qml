import QtQuick
import Xingyu.Components
import Xingyu.AiChat

// A piece of a message's text in its bubble, with the find bar's matches marked in it.
TextEdit {
    id: piece
    // The find bar's query ("" marks nothing) and where its current match starts in the whole text.
    property string query: ""
    property int findAt: -1
    // Where this piece starts in the whole text of the message.
    property int textStart: 0
    signal doubleTapped()

    // A row being removed loses its parent before its bindings stop.
    width: parent ? parent.width : 0
    readOnly: true
    // A double click anywhere on the message opens its detail, where the text is selectable.
    selectByMouse: false
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    font.family: Theme.fontFamily
    font.pixelSize: 14
    // The text takes the presses on it: the double click is heard here as on the bubble.
    TapHandler { onDoubleTapped: piece.doubleTapped() }

    function holds(at) {
        return at >= textStart && at < textStart + length
    }
    // The current match's top in this piece, or -1 when it is elsewhere.
    function matchY() {
        return holds(findAt) ? positionToRectangle(findAt - textStart).y : -1
    }

    FindHighlight {
        document: piece.textDocument
        query: piece.query
        // Out of this piece's range it marks nothing (reading the length here would loop).
        current: piece.findAt < 0 ? -1 : piece.findAt - piece.textStart
    }
}
