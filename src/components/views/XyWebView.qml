import QtQuick
import Xingyu.Components

// A web page inside the app (phone layouts). The browser engine costs about 120 MB per view, so
// the view exists only while `active` and the item is shown with a size; otherwise a white box
// takes its place. Messages the page posts to `Toaster` appear as a snack bar, marked as the
// page's (a page's text comes from the model: it must not pass for the app's own words). A page
// that cannot be loaded gives way to a message that names its address, never an empty box.
Item {
    id: root
    property string source: ""
    property bool isLocalFile: false
    property bool zoomEnabled: true
    property bool active: true
    readonly property bool live: loader.status === Loader.Ready
    readonly property var view: loader.item
    // Room the snack bar keeps free at the bottom of the window.
    property int snackBottomMargin: 24
    signal toasterMessage(string message)
    // The address of the page that could not be loaded; "" while none failed.
    property string failedAddress: ""

    readonly property string pageUrl: source === "" ? ""
        : isLocalFile && !source.startsWith("file:") ? "file://" + source : source

    Rectangle {
        anchors.fill: parent
        color: "white"
    }
    Loader {
        id: loader
        anchors.fill: parent
        active: root.active && root.visible && root.width > 0 && root.height > 0 && root.pageUrl !== ""
        source: "XyWebEngineView.qml"
        onLoaded: {
            item.zoomEnabled = Qt.binding(function () { return root.zoomEnabled })
            item.pageUrl = root.pageUrl
        }
    }
    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onToasterMessage(message) {
            const text = message.length > 200 ? message.substring(0, 200) + "…" : message
            root.toasterMessage(text)
            snack.show("网页消息：" + text)
        }
        function onPageFailed(address) { root.failedAddress = address }
        function onPageLoaded() { root.failedAddress = "" }
    }
    onPageUrlChanged: {
        failedAddress = ""
        if (loader.item) loader.item.pageUrl = pageUrl
    }
    Rectangle {
        objectName: "webViewFailure"
        anchors.fill: parent
        visible: root.failedAddress !== ""
        color: "white"
        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 480)
            spacing: 10
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "页面无法打开"
                color: "#DE000000"
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.bold: true
            }
            Text {
                objectName: "webViewFailureText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAnywhere
                textFormat: Text.PlainText
                text: "地址 " + root.failedAddress + " 没有应答，请检查网络或服务后再试。"
                color: Theme.grey
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }
    }
    SnackBar {
        id: snack
        bottomSpace: root.snackBottomMargin
    }
}
