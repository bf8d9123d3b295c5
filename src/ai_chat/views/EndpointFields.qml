pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat

// Under the key: the user's own OpenAI-compatible service, optional. A preset only fills the
// address; the model comes from the list the address reports ("刷新"), or is typed. An empty
// address keeps the app's own service.
ColumnLayout {
    id: root
    // The key field's text: the model list is asked with it.
    property string key: ""
    readonly property string baseUrl: addressField.text.trim()
    readonly property string model: modelBox.editText.trim()
    spacing: 8

    function load() {
        addressField.text = KeySetting.baseUrl
        root.wanted = KeySetting.model
        root.keepChoice()
    }
    function refresh() {
        if (root.baseUrl !== "")
            KeySetting.refreshModels(root.baseUrl, root.key)
    }
    // A kept address shows its current list: a model gone since is seen at once.
    Component.onCompleted: {
        load()
        Qt.callLater(refresh) // qmllint disable type
    }
    Connections {
        target: KeySetting
        function onKeySet() { root.load() }
    }
    // The model chosen or typed: a new list keeps it when the list has it.
    property string wanted: ""
    function keepChoice() {
        const at = modelBox.find(root.wanted)
        if (at >= 0) {
            modelBox.currentIndex = at
        } else if (root.wanted === "" && modelBox.count > 0) {
            modelBox.currentIndex = 0
            root.wanted = modelBox.currentText
        } else {
            modelBox.currentIndex = -1
            modelBox.editText = root.wanted
        }
    }

    component FieldBackground: Rectangle {
        property bool focused: false
        radius: 4
        color: "white"
        border.width: 1
        border.color: focused ? Theme.primary : Theme.divider
    }

    Text {
        text: "接口地址（可选，留空使用星屿服务）"
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        ComboBox {
            id: presetBox
            objectName: "presetBox"
            Layout.preferredWidth: 120
            Layout.preferredHeight: 36
            model: KeySetting.presets
            textRole: "name"
            readonly property string matched: KeySetting.presetName(addressField.text)
            displayText: matched !== "" ? matched : "常用服务"
            font.family: Theme.fontFamily
            font.pixelSize: 13
            Accessible.name: "常用服务预设"
            // qmllint disable type
            onActivated: function (index) {
                addressField.text = KeySetting.presets[index].baseUrl
                root.refresh()
            }
            // qmllint enable type
            delegate: ItemDelegate {
                required property int index
                required property var modelData
                objectName: "preset-" + index
                width: presetBox.popup.width
                text: modelData.name
                font.family: Theme.fontFamily
                font.pixelSize: 13
                highlighted: presetBox.highlightedIndex === index
            }
            popup.width: Math.max(presetBox.width, 200)
            background: FieldBackground { focused: presetBox.activeFocus }
        }
        TextField {
            id: addressField
            objectName: "baseUrlField"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            placeholderText: "https://…/v1"
            placeholderTextColor: Theme.grey
            Accessible.name: "接口地址"
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            font.pixelSize: 12
            background: FieldBackground { focused: addressField.activeFocus }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        enabled: root.baseUrl !== ""
        Text {
            text: "模型"
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
        ComboBox {
            id: modelBox
            objectName: "modelBox"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            editable: true
            model: KeySetting.models
            font.pixelSize: 12
            Accessible.name: "模型"
            onModelChanged: Qt.callLater(root.keepChoice) // qmllint disable type
            onActivated: root.wanted = currentText
            onEditTextChanged: if (activeFocus) root.wanted = editText
            delegate: ItemDelegate {
                required property int index
                required property string modelData
                objectName: "model-" + modelData
                width: modelBox.popup.width
                text: modelData
                font.pixelSize: 12
                highlighted: modelBox.highlightedIndex === index
            }
            background: FieldBackground { focused: modelBox.activeFocus }
        }
        ActionArea {
            id: refreshButton
            objectName: "refreshModels"
            Layout.preferredWidth: refreshFace.implicitWidth + 12
            Layout.preferredHeight: 36
            // Another address asked while a list is on its way: the newest answer wins.
            enabled: root.baseUrl !== ""
            label: KeySetting.modelsBusy ? "正在获取模型列表" : "刷新"
            tip: "获取该地址提供的模型"
            onClicked: root.refresh()
            Row {
                id: refreshFace
                anchors.centerIn: parent
                spacing: 2
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: Icons.refresh
                    size: 16
                    color: refreshButton.enabled ? Theme.primary : Theme.grey
                    NumberAnimation on rotation {
                        running: KeySetting.modelsBusy
                        alwaysRunToEnd: true
                        from: 0
                        to: 360
                        duration: 900
                        loops: Animation.Infinite
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: KeySetting.modelsBusy ? "获取中" : "刷新"
                    color: refreshButton.enabled ? Theme.primary : Theme.grey
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
            }
        }
    }
    Text {
        objectName: "endpointError"
        visible: text !== ""
        Layout.fillWidth: true
        // The list's problem, else the refusal of the last test of this address.
        text: KeySetting.endpointError !== "" ? KeySetting.endpointError
              : UserBloc.keyStatus === "error" && root.baseUrl !== "" ? UserBloc.keyText : ""
        color: Theme.red
        font.family: Theme.fontFamily
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
