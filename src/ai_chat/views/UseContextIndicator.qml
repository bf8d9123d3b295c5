import QtQuick
import Xingyu.Components
import Xingyu.AiChat

// "上下文(3条) ✔ | GPT3.5": the modes the next question goes with.
Text {
    text: ChatPage.indicatorText
    color: ChatPage.indicatorColor
    font.family: Theme.fontFamily
    font.pixelSize: 10
    elide: Text.ElideRight
}
