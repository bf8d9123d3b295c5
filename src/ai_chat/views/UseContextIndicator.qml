import QtQuick
import Xingyu.Components
import Xingyu.AiChat

// "上下文(3条) ✔ | GPT3.5": the modes the next question goes with.
MarkedText {
    text: ChatPage.indicatorText
    color: ChatPage.indicatorColor
    pixelSize: 10
}
