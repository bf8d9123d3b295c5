import QtQuick
import Xingyu.Components
import Xingyu.AiChat

// The chat page: the conversation of the working session with the input bar under it.
Rectangle {
    id: root
    property bool selectMode: false
    color: Theme.scaffold
}
