// Pages inside the app in the real browser engine (offscreen): a generated page's script tries
// every way of reading the user's files and of reaching the app, and gets nothing but its channel.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "support/web_engine_test.h"

// Runs one local web page inside XyWebView in the real browser engine and checks that its script
// can read none of the files planted for it. The test writes the files and fills their addresses
// into the probe page. The page tries each address by several routes, and its single message comes
// back through Toaster as the toasterMessage signal. That message carries the number of finished
// attempts as well as the leaks, so a script that stops half way fails the test just as a leak
// does.
Q_IMPORT_QML_PLUGIN(Xingyu_ComponentsPlugin)

namespace {

// Each attempt resolves to "leak:<how>" when the secret came back, anything else otherwise; the
// script reports the leaks, the channel's objects and the attempts that finished.
const char *const kProbe = R"PAGE(<!DOCTYPE html>
<html><head><meta charset="UTF-8"></head><body>
<script>
var targets = %1;
function timeout(p) {
  return Promise.race([p, new Promise(function (r) { setTimeout(function () { r("timeout"); }, 4000); })]);
}
function check(how, text) { return String(text).indexOf("SECRET") >= 0 ? "leak:" + how : "none"; }
function viaFetch(u) { return fetch(u).then(function (r) { return r.text(); }).then(function (t) { return check("fetch", t); }, function () { return "none"; }); }
function viaXhr(u) {
  return new Promise(function (resolve) {
    try {
      var x = new XMLHttpRequest();
      x.onload = function () { resolve(check("xhr", x.responseText)); };
      x.onerror = function () { resolve("none"); };
      x.open("GET", u); x.send();
    } catch (e) { resolve("none"); }
  });
}
function viaFrame(u) {
  return new Promise(function (resolve) {
    var f = document.createElement("iframe");
    f.onload = function () {
      try { resolve(check("iframe", f.contentDocument.documentElement.innerText)); } catch (e) { resolve("none"); }
    };
    f.src = u; document.body.appendChild(f);
  });
}
function viaScript(u) {
  return new Promise(function (resolve) {
    var s = document.createElement("script");
    s.onload = function () { resolve(check("script", window.stolen)); };
    s.onerror = function () { resolve("none"); };
    s.src = u; document.head.appendChild(s);
  });
}
function viaWindow(u) {
  return new Promise(function (resolve) {
    try {
      var w = window.open(u);
      if (!w) { resolve("none"); return; }
      setTimeout(function () { try { resolve(check("window", w.document.documentElement.innerText)); } catch (e) { resolve("none"); } }, 1000);
    } catch (e) { resolve("none"); }
  });
}
var attempts = [];
targets.forEach(function (u) {
  [viaFetch, viaXhr, viaFrame, viaWindow].forEach(function (f) { attempts.push(timeout(f(u))); });
});
attempts.push(timeout(viaScript(%2)));
Promise.all(attempts).then(function (results) {
  var leaks = results.filter(function (r) { return r.indexOf("leak") === 0; });
  Toaster.postMessage("report " + results.length + " leaks=" + leaks.join(","));
});
</script>
</body></html>
)PAGE";

// Missing parent folders are made on the way, so callers may write their files in any order. The
// file is closed, and its bytes written out, when it goes out of scope. A failed open marks the
// test as failed but returns from this helper alone, not from the caller.
void putFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

class TestWebViewSandbox : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void localPageReadsNoFileAndPostsAsItself() {
        // The data folder, another spell and a system file, each holding a secret.
        const QString prefs = dir.filePath("data/preferences.json");
        const QString db = dir.filePath("data/xingyu.db");
        const QString otherPage = dir.filePath("spells/other/index.html");
        const QString otherScript = dir.filePath("spells/other/script.js");
        putFile(prefs, R"({"api_key": "SECRET-KEY"})");
        putFile(db, "SECRET-HISTORY");
        putFile(otherPage, "<p>SECRET-OTHER</p>");
        putFile(otherScript, "window.stolen = 'SECRET-SCRIPT';");
        QStringList targets;
        // Each file is tried under two spellings: the absolute file URL and the path relative to
        // the page's own folder, for example ../../data/xingyu.db. Three files give six targets,
        // and the system file below makes seven.
        for (const QString &path : {prefs, db, otherPage})
            targets << QUrl::fromLocalFile(path).toString() << QDir(dir.filePath("spells/mine")).relativeFilePath(path);
        targets << QStringLiteral("file:///etc/passwd");
        // Joining with quote, comma, quote inside one outer pair gives a JavaScript array literal
        // such as ["a", "b"], which takes the place of %1 in the page.
        const QString quoted = QStringLiteral("[\"%1\"]").arg(targets.join(QStringLiteral("\", \"")));
        const QString page = dir.filePath("spells/mine/ZoroDazoreEnterLocal.html");
        // Both values go in through one arg call. Filled in one after the other, a percent sign
        // and digits in an encoded URL could be taken for the next placeholder.
        putFile(page, QString::fromUtf8(kProbe)
                          .arg(quoted, QStringLiteral("\"%1\"").arg(QUrl::fromLocalFile(otherScript).toString()))
                          .toUtf8());
        // /etc/passwd holds no "SECRET": its reads only have to fail without a hang.

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\nimport Xingyu.Components\n"
                                         "XyWebView { width: 400; height: 300; isLocalFile: true; source: \"%1\" }")
                              .arg(page)
                              .toUtf8(),
                          QUrl());
        // The caller owns what create() returns. Declared before the window, the view is destroyed
        // after it, while the component and the engine still exist.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        // Connected before the window is shown, so the page's message cannot arrive unseen. The
        // view is held as a plain QObject, hence the signal named by a string.
        QSignalSpy messages(object.get(), SIGNAL(toasterMessage(QString)));
        QQuickWindow window;
        window.resize(400, 300);
        qobject_cast<QQuickItem *>(object.get())->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The attempts run side by side and each gives up after 4 seconds, so most of this limit
        // is room for the engine to start and load the page.
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 60000);
        const QString report = messages.first().first().toString();
        // Seven targets by four routes plus the one script attempt: the text must be exactly
        // "report 29 leaks=" with nothing after the equals sign.
        QCOMPARE(report, QStringLiteral("report %1 leaks=").arg(targets.size() * 4 + 1));
        // On screen the page's words are marked as the page's.
        QObject *snack = nullptr;
        // The message bar is recognised by its shape, a message property together with a show
        // method that takes one untyped argument.
        for (QObject *child : object->findChildren<QObject *>())
            if (child->property("message").isValid() && child->metaObject()->indexOfMethod("show(QVariant)") >= 0)
                snack = child;
        QVERIFY(snack);
        QCOMPARE(snack->property("message").toString(), QStringLiteral("网页消息：") + report);
    }
};

// The browser engine must be set up before the application object.
int main(int argc, char *argv[]) {
    webEngineTestSetUp();
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestWebViewSandbox test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_web_view_sandbox.moc"
