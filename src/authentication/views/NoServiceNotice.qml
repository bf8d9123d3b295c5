import QtQuick
import Xingyu.Components
import Xingyu.Authentication

// The entry page's notice when no service is configured: how to point the app at one, and that
// private mode with one's own key works without any.
Rectangle {
    id: root
    radius: 8
    color: "#FFF7E6"
    border.color: "#F5C26B"
    implicitHeight: column.implicitHeight + 32

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 8
        Text {
            objectName: "noServiceTitle"
            width: parent.width
            text: "尚未配置服务"
            color: "#DE000000"
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.bold: true
        }
        Text {
            objectName: "noServiceText"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: "#DE000000"
            font.family: Theme.fontFamily
            font.pixelSize: 13
            lineHeight: 1.3
            text: "没有找到部署配置文件，内置的本机演示服务也没有应答，所以现在无法注册或登录。\n"
                + "连接服务：把部署配置文件放到 " + AuthBloc.deploymentFilePath()
                + "（或用 --deployment 文件、环境变量 XINGYU_DEPLOYMENT 指定），写法见 README 的"
                + "「Configuration」一节和随附的 deployment.example.json。\n"
                + "也可以直接点下方「不登录，使用私有模式」，在 设置 → 接口密钥 填入自己的密钥即可对话。"
        }
    }
}
