import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Xingyu.Components
import Xingyu.Authentication
import Xingyu.AiChat

// The four model settings and "保存设置"; the desktop shows its own heading.
Item {
    id: root
    signal saved()

    // Qt 6.4's lint knows no keys of a QVariantMap.
    // qmllint disable type
    function load() {
        const form = AiChatBloc.settingsForm()
        contextInput.text = form.contextSize
        coinInput.text = form.maxLumoCoinHintSize
        tokenInput.text = form.maxTokens
        temperatureInput.text = form.temperature
    }
    // qmllint enable type
    Component.onCompleted: load()
    // The screen tour types a temperature and presses "保存设置".
    function tourSubmit(temperature) {
        temperatureInput.text = temperature
        saveButton.clicked()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        Column {
            visible: Platform.isDesk
            Layout.fillWidth: true
            spacing: 10
            Text {
                text: "对话参数配置"
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.bold: true
            }
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
        }
        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            Column {
                width: scroll.availableWidth
                spacing: 16
                ConfigInput {
                    id: contextInput
                    objectName: "contextSizeInput"
                    width: parent.width
                    label: Copywriting.text("kContextSizeCLabelKey", "设置 上下文联想消息条数")
                    hint: "请输入数字(0.0 ~ 99999.0)"
                    note: Copywriting.text("kContextSizeCInfoKey", "数值越大，小屿能联想的历史消息越多，扣除的屿值也越多。")
                }
                ConfigInput {
                    id: coinInput
                    objectName: "coinHintInput"
                    width: parent.width
                    label: Copywriting.text("kMaxLumoCoinHintSizeCLabelKey", "设置 屿值大额扣费提示数量")
                    hint: "请输入数字(5000.0 ~ 5000000.0)"
                    note: Copywriting.text("kMaxLumoCoinHintSizeCInfoKey", "每次回复如果达到扣费限额，将会弹窗提示，不会阻止使用。")
                }
                ConfigInput {
                    id: tokenInput
                    objectName: "maxTokensInput"
                    width: parent.width
                    label: Copywriting.text("kMaxTokenCLabelKey", "设置 MaxToken")
                    hint: "请输入数字(1.0 ~ 12000.0)"
                    note: Copywriting.text("kMaxTokenCInfoKey", "数值越大，单次回复内容越多。1000 token大约 500 中文字，默认为 2048。")
                }
                ConfigInput {
                    id: temperatureInput
                    objectName: "temperatureInput"
                    width: parent.width
                    label: Copywriting.text("kTemperatureCLabelKey", "设置 Temperature")
                    hint: "请输入数字(0.0 ~ 1.0)"
                    note: Copywriting.text("kTemperatureCInfoKey", "数值越大，回答越随机，默认为 0.7。")
                }
                MarkdownInChatSwitch {
                    id: markdownSwitch
                    visible: Platform.isDesk
                    inset: 0
                    width: parent.width
                    onFocusEntered: {
                        const flick = scroll.contentItem as Flickable
                        const bottom = markdownSwitch.mapToItem(flick.contentItem, 0, markdownSwitch.height).y
                        if (bottom > flick.contentY + flick.height)
                            flick.contentY = bottom - flick.height
                    }
                }
            }
        }
        Button {
            id: saveButton
            objectName: "saveSettingsButton"
            text: "保存设置"
            Accessible.name: text
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            contentItem: Text {
                text: "保存设置"
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 15
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle { radius: height / 2; color: Theme.primary }
            onClicked: {
                if (AiChatBloc.saveSettings(temperatureInput.text, tokenInput.text, coinInput.text, contextInput.text))
                    root.saved()
            }
        }
    }
}
