// Files, names and pages of a generated spell.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ai_chat/repository/auto_code/auto_code_files.h"
#include "ai_chat/repository/auto_code/auto_code_html.h"
#include "ai_chat/repository/auto_code/auto_code_pages.h"
#include "ai_chat/repository/auto_code/auto_code_parse.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "support/coro_test.h"
#include "support/test_services.h"

namespace {

// Checks how the text of a model answer becomes named files and display pages. AutoCodeParse finds
// the code blocks and names them, AutoCodeHtml repairs a page and lists its local references,
// AutoCodePages builds the pages that show a spell in a frame, and AutoCodeFiles::chatToFiles
// turns an answer into a folder named after its MD5. Tests call the steps directly or read the
// written folder back. The script in this sample holds comparison signs and a closing tag inside a
// string, so a step that treated it as markup would damage it.
const QString kThreeFiles = QStringLiteral(R"ANSWER(Here is the calculator.

index.html
```html
<!DOCTYPE html>
<html>
<head><title>计算器</title><link rel="stylesheet" href="style.css"></head>
<body><div id="app">你好</div><script src="script.js"></script></body>
</html>
```

style.css
```css
body { color: red; }
```

script.js
```javascript
if (a < b && b > c) { console.log("</div>"); }
```
)ANSWER");

QStringList names(const QList<Tuple2> &files) {
    QStringList out;
    for (const auto &f : files) out.append(f.item1);
    return out;
}

// A file that cannot be opened reads as empty, so a contains() check on it fails.
QString readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

QStringList filesIn(const QString &folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out.append(QDir(folder).relativeFilePath(it.next()));
    // QDirIterator promises no order. Sorting compares code units, so names with a capital, such
    // as ZoroDazoreEnter.html, come before index.html.
    out.sort();
    return out;
}

}  // namespace

class TestAutoCodeSteps : public QObject {
    Q_OBJECT
private slots:
    void init();
    void threeNamedFiles();
    void blockNames_data();
    void blockNames();
    void pythonAnswer();
    void sameTextSameFolderNoRewrite();
    void noCodeBlock();
    void namesStayInsideFolder();
    void fixHtmlKeepsTextAndScripts();
    void parseHtmlLinkKeepsLocalReferences();
    void pagesEscapeWhatTheyShow();
    void localCardPage_data();
    void localCardPage();

private:
    TestServices _services;
    QTemporaryDir _dir;
    // Built from _dir and _services, so it must stay declared after them.
    AutoCodeFiles _files{_dir.path(), _services.deployment};
};

void TestAutoCodeSteps::init() {
    resetTestProcess();
    QVERIFY(_dir.isValid());
    // Every test starts with no spell folders.
    QDir(_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(_dir.path()));
    AutoCodeParam param;
    // The address ends up as text in the pages; these tests upload nothing, so no server has to
    // listen there.
    param.shareBaseUrl = QStringLiteral("http://127.0.0.1:9/share/");
    setRemoteConfig(remoteConfig().copyWith({.autoCodeParam = param}));
}

void TestAutoCodeSteps::threeNamedFiles() {
    const auto files = AutoCodeParse::parseChat(kThreeFiles);
    QCOMPARE(names(files), (QStringList{"index.html", "style.css", "script.js"}));
    // The sample page has no charset, so the parser must have put it in.
    QVERIFY(files[0].item2.contains(u"<meta charset=\"UTF-8\">"));
    QCOMPARE(files[1].item2, QStringLiteral("body { color: red; }\n"));

    const Tuple2 pair = waitForRethrow(_files.chatToFiles(kThreeFiles));
    // "lumo_auto_code_" and the MD5 of the answer's UTF-8 bytes (computed apart from this code).
    const QString folder = QStringLiteral("lumo_auto_code_1e203bff617e39a0e9376b9f6996b75d");
    QCOMPARE(pair.item1, _dir.path() + "/" + folder);
    QCOMPARE(pair.item2, QStringLiteral("index.html"));
    QCOMPARE(filesIn(pair.item1),
             (QStringList{"ZoroDazoreEnter.html", "ZoroDazoreEnterEmpty.html", "ZoroDazoreEnterLocal.html",
                          "ZoroDazoreEnterLocalEmpty.html", "index.html", "script.js", "style.css"}));
    QCOMPARE(readFile(pair.item1 + "/script.js"), QStringLiteral("if (a < b && b > c) { console.log(\"</div>\"); }\n"));

    // The pages differ in where the frame points: ZoroDazoreEnter and ZoroDazoreEnterEmpty use the
    // share address, the two Local ones the folder on disk.
    const QString uploaded = "http://127.0.0.1:9/share/" + folder + "/index.html";
    QVERIFY(readFile(pair.item1 + "/ZoroDazoreEnterEmpty.html").contains("src=\"" + uploaded + "\""));
    QVERIFY(readFile(pair.item1 + "/ZoroDazoreEnterLocalEmpty.html").contains("src=\"" + pair.item1 + "/index.html\""));
    const QString titled = readFile(pair.item1 + "/ZoroDazoreEnter.html");
    QVERIFY(titled.contains("<title>星屿APP</title>"));
    QVERIFY(titled.contains("src=\"" + uploaded + "\""));
    QVERIFY(readFile(pair.item1 + "/ZoroDazoreEnterLocal.html").contains("src=\"" + pair.item1 + "/index.html\""));
    QCOMPARE(pair.toJson(), (QJsonObject{{"item1", pair.item1}, {"item2", "index.html"}}));
}

void TestAutoCodeSteps::blockNames_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expected");

    // Used by the row where neither block has a file name above it: the page falls back to
    // index.html, and the css block takes main.css from the page's stylesheet link.
    const QString page = QStringLiteral(
        "```html\n<html><head><link rel=\"stylesheet\" href=\"main.css\"></head>"
        "<body></body></html>\n```\n");
    QTest::newRow("bold name") << QStringLiteral("**index.html**\n```html\n<p>x</p>\n```\n")
                               << QStringList{"index.html"};
    QTest::newRow("backticks and colon") << QStringLiteral("`index.html`:\n```html\n<p>x</p>\n```\n")
                                         << QStringList{"index.html"};
    QTest::newRow("bracketed") << QStringLiteral("[about.html]\n```html\n<p>x</p>\n```\n") << QStringList{"about.html"};
    QTest::newRow("no usable names: page and its stylesheet")
        << QStringLiteral("Here:\n") + page + QStringLiteral("\nAnd the style:\n```css\nb{}\n```\n")
        << QStringList{"index.html", "main.css"};
    // Remote references are no candidates, so the css and script blocks are left with the line
    // above them, taken as it stands with its colon.
    QTest::newRow("https references never become names")
        << QStringLiteral(
               "Page:\n```html\n<html><head><link rel=\"stylesheet\" href=\"https://cdn.example/b.css\">"
               "<script src=\"https://cdn.example/x.js\"></script></head><body></body></html>\n```\n"
               "Style:\n```css\nb{}\n```\nCode:\n```javascript\nx()\n```\n")
        << QStringList{"index.html", "Style:", "Code:"};
    // Here the block's language wins over the extension in the line above.
    QTest::newRow("app.json becomes app.js")
        << QStringLiteral("app.json\n```javascript\nx()\n```\n") << QStringList{"app.js"};
    // "The game logic:" is no file name, so the script block takes the path the page asks for,
    // folder included.
    QTest::newRow("script reference by pre-line")
        << QStringLiteral(
               "index.html\n```html\n<html><body><script src=\"js/game.js\"></script></body></html>\n```\n"
               "The game logic:\n```javascript\nx()\n```\n")
        << QStringList{"index.html", "js/game.js"};
    // A name of its own keeps the second page from becoming another index.html and replacing the
    // first.
    QTest::newRow("later html keeps its own name")
        << QStringLiteral("index.html\n```html\n<p>a</p>\n```\nabout.html\n```html\n<p>b</p>\n```\n")
        << QStringList{"index.html", "about.html"};
}

void TestAutoCodeSteps::blockNames() {
    QFETCH(QString, answer);
    QFETCH(QStringList, expected);
    QCOMPARE(names(AutoCodeParse::parseChat(answer)), expected);
}

void TestAutoCodeSteps::pythonAnswer() {
    const QString answer = QStringLiteral(
        "index.html\n```html\n<p>x</p>\n```\nmain.py\n```python\nif 1 < 2:\n    print('hi')\n```\n"
        "style.css\n```css\nb{}\n```\n");
    const auto files = AutoCodeParse::parseChat(answer);
    // One python block takes over the whole answer: the html and css blocks are dropped, main.py
    // is stored as python.py, and the line break after the fence stays, unlike in the css block of
    // the sample.
    QCOMPARE(files, (QList<Tuple2>{{"python.py", "\nif 1 < 2:\n    print('hi')\n"}}));

    const Tuple2 pair = waitForRethrow(_files.chatToFiles(answer));
    QCOMPARE(pair.item2, QString());
    QCOMPARE(filesIn(pair.item1),
             (QStringList{"ZoroDazoreEnter.html", "ZoroDazoreEnterEmpty.html", "ZoroDazoreEnterLocal.html",
                          "ZoroDazoreEnterLocalEmpty.html", "ZoroDazoreEnterPyEmpty.html", "python.py"}));
    const QString py = readFile(pair.item1 + "/ZoroDazoreEnterPyEmpty.html");
    // The code is escaped for the page, but its line breaks and indents are kept, as Python needs
    // them.
    QVERIFY(py.contains("<py-script>\nif 1 &lt; 2:\n    print('hi')\n</py-script>"));
    QVERIFY(py.contains("pyscript.js"));
}

void TestAutoCodeSteps::sameTextSameFolderNoRewrite() {
    const Tuple2 first = waitForRethrow(_files.chatToFiles(kThreeFiles));
    // The edit is a marker: if the second call wrote the files again, it would be gone.
    QFile edited(first.item1 + "/style.css");
    QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    edited.write("edited");
    edited.close();
    const Tuple2 second = waitForRethrow(_files.chatToFiles(kThreeFiles));
    QCOMPARE(second, first);
    QCOMPARE(readFile(first.item1 + "/style.css"), QStringLiteral("edited"));
}

void TestAutoCodeSteps::noCodeBlock() {
    QCOMPARE(waitForRethrow(_files.chatToFiles(QStringLiteral("只有文字，没有代码。"))), Tuple2{});
    QCOMPARE(QDir(_dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});
}

void TestAutoCodeSteps::namesStayInsideFolder() {
    const QString answer = QStringLiteral(
        "../../x.js\n```javascript\na()\n```\n/etc/x.css\n```css\nb{}\n```\n..\\x.html\n```html\n<p>x</p>\n```\n"
        "C:\\temp\\y.js\n```javascript\nc()\n```\n");
    // The first name loses its climbing parts, "/etc/x.css" its leading slash, and the path on
    // drive C its drive, with backslashes turned into slashes. Each result is relative to the
    // spell folder.
    QCOMPARE(names(AutoCodeParse::parseChat(answer)), (QStringList{"x.js", "etc/x.css", "index.html", "temp/y.js"}));

    // A page reference that climbs is matched to an unnamed block and still lands inside.
    const QString climbing = QStringLiteral(
        "index.html\n```html\n<html><body><script src=\"../../../evil.js\"></script></body></html>\n```\n"
        "Logic:\n```javascript\nd()\n```\n");
    QCOMPARE(names(AutoCodeParse::parseChat(climbing)), (QStringList{"index.html", "evil.js"}));

    const Tuple2 pair = waitForRethrow(_files.chatToFiles(answer + climbing));
    QVERIFY(QFile::exists(pair.item1 + "/x.js"));
    QVERIFY(QFile::exists(pair.item1 + "/etc/x.css"));
    // Files are listed as well as folders, so a file written beside the spell folder would be
    // seen.
    QCOMPARE(QDir(_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(pair.item1).fileName()});
}

void TestAutoCodeSteps::fixHtmlKeepsTextAndScripts() {
    // The text holds what a careless round trip would spoil: a character outside the 16-bit range,
    // an entity, and a script with comparison signs, a double ampersand and a closing tag in a
    // string.
    const QString fixed = AutoCodeHtml::fixHtml(
        QStringLiteral("<!DOCTYPE html><html><head><title>你好</title></head><body><p>中文 &amp; 😀</p>"
                       "<script>if (a < b && c > 1) { s = '</p>'; }</script></body></html>"));
    QVERIFY(fixed.startsWith("<!DOCTYPE html>"));
    QVERIFY(fixed.contains("<title>你好</title><meta charset=\"UTF-8\"></head>"));
    QVERIFY(fixed.contains("<p>中文 &amp; 😀</p>"));
    QVERIFY(fixed.contains("<script>if (a < b && c > 1) { s = '</p>'; }</script>"));

    // A fragment gets a head for its charset.
    const QString fragment = AutoCodeHtml::fixHtml(QStringLiteral("<div>计算</div>"));
    QVERIFY(fragment.contains("<head><meta charset=\"UTF-8\"></head>"));
    QVERIFY(fragment.contains("<div>计算</div>"));
}

void TestAutoCodeSteps::parseHtmlLinkKeepsLocalReferences() {
    const QString html = QStringLiteral(
        "<html><head><script src=\"app.js\"></script><link rel=\"stylesheet\" href=\"style.css\">"
        "<link rel=\"icon\" href=\"icon.css\"><link rel=\"stylesheet\" href=\"http://cdn/x.css\">"
        "<link rel=\"stylesheet\" href=\"font.woff\"></head><body><script>inline()</script>"
        "<script src=\"https://cdn/y.js\"></script><script src=\"js/more.js\"></script></body></html>");
    // Stylesheets come first and scripts after them, each in page order, though app.js stands
    // first in the page. Left out are the icon link, whose rel is not stylesheet, the http and
    // https addresses, font.woff, which is no css file, and the script without src.
    QCOMPARE(AutoCodeHtml::parseHtmlLink(html), (QStringList{"style.css", "app.js", "js/more.js"}));
}

void TestAutoCodeSteps::pagesEscapeWhatTheyShow() {
    AutoCodeParam param = remoteConfig().autoCodeParam;
    param.shareBottomCopy = QStringLiteral("<b>星屿</b>\n点击");
    setRemoteConfig(remoteConfig().copyWith(
        {.officialWebsite = QStringLiteral("http://127.0.0.1:9/?a=1&b=\"2\""), .autoCodeParam = param}));

    const QString page = AutoCodePages::buildEnterHtml(QStringLiteral("http://127.0.0.1:9/x.png\"</script>"),
                                                       QStringLiteral("http://127.0.0.1:9/a\" onload=\"alert(1)"),
                                                       QStringLiteral("<script>alert(1)</script>"));
    QVERIFY(page.contains("<title>&lt;script&gt;alert(1)&lt;/script&gt;</title>"));
    QVERIFY(page.contains("<h1>&lt;script&gt;alert(1)&lt;/script&gt;</h1>"));
    QVERIFY(!page.contains("<script>alert(1)"));
    // The quote must be written as an entity, or it would end the attribute and onload would
    // become an attribute of its own.
    QVERIFY(page.contains("src=\"http://127.0.0.1:9/a&quot; onload=&quot;alert(1)\""));
    QVERIFY(page.contains("href=\"http://127.0.0.1:9/?a=1&amp;b=&quot;2&quot;\""));
    QVERIFY(page.contains("&lt;b&gt;星屿&lt;/b&gt;\n点击"));
    // Inside a script string the rules differ: the quote gets a backslash, and so does the slash
    // of the closing tag, because an HTML parser ends the script at the first closing script tag
    // even within a string.
    QVERIFY(page.contains("\"http://127.0.0.1:9/x.png\\\"<\\/script>\""));
    QVERIFY(page.contains("无法访问 iframe 内部的内容。"));

    // With no name the title and heading are still there, only empty.
    const QString empty = AutoCodePages::buildEnterHtml({}, QStringLiteral("x.html"), QString());
    QVERIFY(empty.contains("<title></title>"));
    QVERIFY(empty.contains("<h1></h1>"));
}

// The folders need not exist, as the result is worked out from the JSON text. A folder in item1 is
// enough, and item2 has no say; with no folder or unreadable JSON the result is empty.
void TestAutoCodeSteps::localCardPage_data() {
    QTest::addColumn<QString>("extraJson");
    QTest::addColumn<QString>("page");
    QTest::newRow("stored pair") << R"({"item1":"/data/lumo_auto_code_ab","item2":"index.html"})"
                                 << "/data/lumo_auto_code_ab/ZoroDazoreEnterLocalEmpty.html";
    QTest::newRow("folder only") << R"({"item1":"/data/x"})"
                                 << "/data/x/ZoroDazoreEnterLocalEmpty.html";
    QTest::newRow("no code block") << R"({"item1":"","item2":""})"
                                   << "";
    QTest::newRow("nothing stored") << ""
                                    << "";
    QTest::newRow("not json") << "[broken"
                              << "";
    QTest::newRow("not an object") << R"(["/data/x","index.html"])"
                                   << "";
}

void TestAutoCodeSteps::localCardPage() {
    QFETCH(QString, extraJson);
    QFETCH(QString, page);
    QCOMPARE(AutoCodeFiles::localCardPage(extraJson), page);
}

QTEST_GUILESS_MAIN(TestAutoCodeSteps)
#include "tst_auto_code_steps.moc"
