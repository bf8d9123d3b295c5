// The wrapper pages that frame a spell. Values that come from users or the remote configuration are
// escaped where they enter the page: they are shown as text, never run.
#include "ai_chat/repository/auto_code/auto_code_pages.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "app/config/global_remote_config.h"
#include "app/settings/deployment_settings.h"

namespace {

// A JavaScript string literal that cannot end the surrounding script element.
QString jsString(const QString &value) {
    // A JSON document holds an array or object at its top level, so the string is wrapped in an
    // array and the two brackets are cut off again: a"b becomes ["a\"b"] and then "a\"b", quotes
    // included.
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    json = json.mid(1, json.size() - 2);
    // In a script string "\/" reads as "/", so the value is unchanged, while the HTML parser no
    // longer sees a closing tag in "<\/script>".
    json.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
    return json;
}

// %1 takes the title and %2 the page's own style rules. The other percent signs are followed by a
// semicolon or a space; one followed by a digit would be read as a marker. The loader's margin of
// -76px is half its outer width: 120 plus two borders of 16 is 152.
const char *const kHead = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<title>%1</title>
<style>
body { margin: 0; padding: 0; }
%2
.loader {
  position: absolute; left: 50%; top: 20%;
  width: 120px; height: 120px; margin-left: -76px;
  border: 16px solid #f3f3f3; border-top: 16px solid #3498db; border-radius: 50%;
  animation: spin 2s linear infinite;
}
@keyframes spin { 0% { transform: rotate(0deg); } 100% { transform: rotate(360deg); } }
</style>
</head>
)PAGE";

// Relies on the ids myFrame and loader in the body it is appended to. Reading the frame's document
// throws when the frame is of another origin; the height then stays as the stylesheet set it, and
// the loader is already hidden by that point.
const char *const kFrameScript = R"PAGE(<script>
document.addEventListener("DOMContentLoaded", function () {
  var frame = document.getElementById("myFrame");
  var loader = document.getElementById("loader");
  frame.addEventListener("load", function () {
    if (loader) { loader.style.display = "none"; }
    try {
      frame.style.height = frame.contentWindow.document.documentElement.scrollHeight + "px";
    } catch (e) {
      console.log("无法访问 iframe 内部的内容。");
    }
  });
});
</script>
)PAGE";

}  // namespace

// The page is put together in order: head, body, frame script, banner script. An empty title is
// allowed and leaves the heading blank.
QString AutoCodePages::buildEnterHtml(QString imageUrl, QString frameSrc, QString title) {
    const auto &param = remoteConfig().autoCodeParam;
    const QString style = QStringLiteral(R"PAGE(.banner {
  height: 100px; width: 100%;
  background-size: cover; background-position: center;
  display: flex; align-items: center; justify-content: center;
}
.banner h1 { color: #ffffff; font-size: 30px; text-shadow: 2px 2px 4px #000000; margin: 0; }
#myFrame { border: none; width: 100%; min-height: 80vh; }
.bottom { text-align: center; padding: 12px; white-space: pre-line; }
)PAGE");
    // Both values go into one arg call, which replaces the markers in a single pass, so a title
    // that contains "%2" stays as typed. Chained calls would fill it with the style text.
    QString page = QString::fromUtf8(kHead).arg(title.toHtmlEscaped(), style);
    page += QStringLiteral(R"PAGE(<body>
<div class="banner" id="banner"><h1>%1</h1></div>
<iframe id="myFrame" src="%2"></iframe>
<div class="loader" id="loader"></div>
<div class="bottom"><a href="%3" target="_blank" rel="noopener">%4</a></div>
)PAGE")
                .arg(title.toHtmlEscaped(), frameSrc.toHtmlEscaped(), remoteConfig().officialWebsite.toHtmlEscaped(),
                     param.shareBottomCopy.toHtmlEscaped());
    page += QString::fromUtf8(kFrameScript);
    // The image is loaded off screen first and becomes the banner's background once it has
    // arrived; if loading fails, the configured default takes its place. The handlers are set
    // before src so that neither event can be missed. The addresses sit inside a script here, so
    // they need jsString and not HTML escaping.
    page += QStringLiteral(R"PAGE(<script>
window.addEventListener("load", function () {
  var banner = document.getElementById("banner");
  var image = new Image();
  image.onload = function () { banner.style.backgroundImage = "url('" + image.src + "')"; };
  image.onerror = function () { banner.style.backgroundImage = "url('" + %2 + "')"; };
  image.src = %1;
});
</script>
</body>
</html>
)PAGE")
                .arg(jsString(imageUrl), jsString(param.shareTitleDefaultImageUrl));
    return page;
}

QString AutoCodePages::buildEmptyEnterHtml(QString frameSrc) {
    // No body margin and a block frame: a frame of exactly the viewport's height leaves nothing to scroll.
    const QString style = QStringLiteral(R"PAGE(html, body { height: 100%; margin: 0; }
#myFrame { display: block; border: none; width: 100%; height: 100%; min-height: 100vh; }
)PAGE");
    // The title marker must still be filled, here with an empty string, or "%1" would show as the
    // page title.
    QString page = QString::fromUtf8(kHead).arg(QString(), style);
    page += QStringLiteral(R"PAGE(<body>
<iframe id="myFrame" src="%1"></iframe>
<div class="loader" id="loader"></div>
)PAGE")
                .arg(frameSrc.toHtmlEscaped());
    // Appended after arg has run, so the script's text is not searched for markers.
    page += QString::fromUtf8(kFrameScript);
    page += QStringLiteral("</body>\n</html>\n");
    return page;
}

// All three values are filled in one pass, which matters for the code: a Python format such as
// "%2d" would otherwise be taken for a marker. Escaping turns "a < b" into "a &lt; b" in the page
// source.
QString AutoCodePages::buildPyEmptyEnterHtml(QString code, const DeploymentSettings &deployment) {
    // The runtime decodes the element's text, so escaped code runs as written and cannot close the
    // element early.
    return QStringLiteral(R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<link rel="stylesheet" href="%1">
<script defer src="%2"></script>
</head>
<body>
<py-script>%3</py-script>
</body>
</html>
)PAGE")
        .arg(deployment.pyscriptCssUrl.toHtmlEscaped(), deployment.pyscriptJsUrl.toHtmlEscaped(), code.toHtmlEscaped());
}
