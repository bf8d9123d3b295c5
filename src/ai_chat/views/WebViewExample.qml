import QtQuick
import QtQuick.Controls
import Xingyu.Components
import Xingyu.AiChat

// "ravo": a spell full size inside the app (phone layouts). On a local spell folder it shows the
// titled local page with "分享给朋友" and "浏览器打开" under it; on a web address only the page.
Rectangle {
    id: root
    property string path: ""
    property string content: ""
    // The page-generation requirement the local spell answers (registered with a share).
    property string requirement: ""
    property bool isLocal: false
    color: "white"

    AnalyticsPage { page: "auto_code_preview"; active: root.visible }

    CustomAppBar {
        id: bar
        width: parent.width
        title: "ravo"
        showBack: true
        onBack: Navigator.pop()
        actions: [WindowButtons { visible: Platform.isDesk }]
    }
    XyWebView {
        id: web
        objectName: "previewWebView"
        anchors.top: bar.bottom
        anchors.bottom: buttons.top
        width: parent.width
        isLocalFile: root.isLocal
        // The page's messages show above "分享给朋友" and "浏览器打开".
        snackBottomMargin: buttons.height + 16
        source: root.path === "" ? "" : root.isLocal ? root.path + "/ZoroDazoreEnterLocal.html" : root.path
    }
    Row {
        id: buttons
        visible: root.isLocal
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        height: visible ? 64 : 0
        spacing: 24
        AsyncButton {
            anchors.verticalCenter: parent.verticalCenter
            text: "分享给朋友"
            fontSize: 14
            task: function () { SpellActions.share(root.content, root.requirement) }
        }
        AsyncButton {
            anchors.verticalCenter: parent.verticalCenter
            text: "浏览器打开"
            fontSize: 14
            task: function () { SpellActions.openInBrowser(root.content) }
        }
    }
}
