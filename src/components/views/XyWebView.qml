import QtQuick
import Xingyu.Components

// A web page inside the app (phone layouts). The browser engine costs about 120 MB per view, so
// the view exists only while `active` and the item is shown with a size; otherwise a white box
// takes its place. Messages the page posts to `Toaster` appear as a snack bar, marked as the
// page's (a page's text comes from the model: it must not pass for the app's own words).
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
    }
    onPageUrlChanged: if (loader.item) loader.item.pageUrl = pageUrl
    SnackBar {
        id: snack
        bottomSpace: root.snackBottomMargin
    }
}
