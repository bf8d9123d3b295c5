import QtQuick
import Xingyu.Components

// Says a state change to screen readers (a new answer, a finished download): an alert that is
// shown anew with each text, which is what the platform's readers speak. Draws nothing.
Item {
    id: root
    property string text: ""
    width: 1
    height: 1
    opacity: 0
    visible: false
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    function say(words) {
        visible = false
        text = words
        visible = true
    }
}
