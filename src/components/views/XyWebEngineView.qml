import QtQuick
import QtWebEngine
import QtWebChannel
import Xingyu.Components

// The browser engine behind XyWebView; created only by it. All views share the sandbox profile
// (off the record, apart from the default one). JavaScript on, white background, a `Toaster`
// object in every frame whose postMessage(text) reaches the app (queued until the channel is up,
// so a page may call it while it loads). A local page reads no other file: frames go only to files
// in the folder of the page the app opened (`pageUrl`), other requests are held to the top page's
// folder by the profile.
WebEngineView {
    id: view
    property bool zoomEnabled: true
    property url pageUrl
    signal toasterMessage(string message)
    // The page could not be loaded (no answer, refused, an error status): its address.
    signal pageFailed(string address)
    signal pageLoaded()

    profile: PageSandbox.profile
    backgroundColor: "white"
    settings.javascriptEnabled: true
    settings.localContentCanAccessFileUrls: false
    settings.playbackRequiresUserGesture: Platform.isDesk || Platform.isIOS
    onLoadingChanged: function (loadingInfo) {
        if (loadingInfo.status === WebEngineView.LoadFailedStatus)
            view.pageFailed(loadingInfo.url.toString())
        else if (loadingInfo.status === WebEngineView.LoadSucceededStatus)
            view.pageLoaded()
    }
    onZoomFactorChanged: if (!zoomEnabled && zoomFactor !== 1.0) zoomFactor = 1.0
    onPageUrlChanged: url = pageUrl
    onNavigationRequested: function (request) {
        if (!PageSandbox.allowsNavigation(view.pageUrl, request.url))
            request.reject()
    }

    webChannel: WebChannel {
        registeredObjects: [toaster]
    }
    QtObject {
        id: toaster
        WebChannel.id: "Toaster"
        function postMessage(message) {
            view.toasterMessage(String(message))
        }
    }

    Component.onCompleted: {
        const channel = WebEngine.script()
        channel.name = "qwebchannel"
        channel.sourceUrl = "qrc:///qtwebchannel/qwebchannel.js"
        channel.injectionPoint = WebEngineScript.DocumentCreation
        channel.worldId = WebEngineScript.MainWorld
        channel.runsOnSubFrames = true
        userScripts.insert(channel)
        const boot = WebEngine.script()
        boot.name = "toaster"
        boot.sourceCode = "(function () {\n"
            + "  if (window.Toaster) return;\n"
            + "  var queue = [], target = null;\n"
            + "  window.Toaster = { postMessage: function (m) {\n"
            + "    if (target) target.postMessage(String(m)); else queue.push(String(m)); } };\n"
            + "  function ready(t) { target = t; queue.splice(0).forEach(function (m) { t.postMessage(m); }); }\n"
            + "  try { if (typeof qt !== 'undefined' && qt.webChannelTransport) {\n"
            + "    new QWebChannel(qt.webChannelTransport, function (ch) { ready(ch.objects.Toaster); }); return; } } catch (e) {}\n"
            + "  try { if (window.parent !== window && window.parent.Toaster) ready(window.parent.Toaster); } catch (e) {}\n"
            + "})();\n"
        boot.injectionPoint = WebEngineScript.DocumentCreation
        boot.worldId = WebEngineScript.MainWorld
        boot.runsOnSubFrames = true
        userScripts.insert(boot)
    }
}
