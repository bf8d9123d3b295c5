import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// What a generated page's actions ask of the window: the spell's name before sharing, and the
// preview page on phones.
Item {
    MessageInputDialog {
        id: nameDialog
        property bool answered: false
        hint: "请输入法术名称(可为空)"
        confirmTask: function (text) {
            answered = true
            close()
            SpellActions.answerName(text)
        }
        onCancelled: {
            if (!answered)
                SpellActions.dismissName()
            answered = false
        }
    }
    Connections {
        target: SpellActions
        function onNameRequested(title, hint, button) {
            nameDialog.title = title
            nameDialog.hint = hint
            nameDialog.answered = false
            nameDialog.openWith("")
        }
        function onPreviewRequested(folder, content, requirement) {
            Navigator.push(Qt.resolvedUrl("WebViewExample.qml"), "right2left", -1,
                           { path: folder, content: content, requirement: requirement, isLocal: true })
        }
    }
}
