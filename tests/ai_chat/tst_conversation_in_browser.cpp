// An exported conversation in the browser engine: the HTML page as a browser shows it (scripts on,
// none may run) and printed to PDF, read back with poppler's tools.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>
#include <unistd.h>

#include "ai_chat/export/conversation_exporter.h"
#include "ai_chat/views/conversation_pdf.h"
#include "components/highlight/highlight_service.h"
#include "components/math/math_service.h"
#include "support/coro_test.h"
#include "support/test_services.h"
#include "support/web_engine_test.h"

namespace {

// Exports one long conversation and inspects the result with the programs a reader would use: the
// page is loaded in Qt WebEngine, dumped by headless Chromium, and printed to PDF for poppler to
// read. Each test builds its own services, folder and exporter, waits for the export, and only
// then opens the path in the outcome. The two browser tests append further hostile messages to the
// shared conversation. A command-line tool that is missing or takes over a minute yields empty
// text here, so it surfaces as a failed match in the caller.
QString run(const QString &tool, const QStringList &args) {
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty()) return {};
    QProcess p;
    p.start(exe, args);
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Gives 62 messages: thirty question and answer pairs numbered 0 to 29, an answer with formulas,
// and a hostile question. The tests look for the number 29 to prove that the last pair arrived.
ConversationToExport conversation() {
    ConversationToExport c;
    c.title = QStringLiteral("打印的会话");
    for (int i = 0; i < 30; ++i) {
        c.messages.append(Message::ask(QStringLiteral("第%1个问题：星屿的天气怎么样").arg(i)));
        // A single arg() call fills both %1 markers, so pair 29 has 29 in its table row and "const
        // a = 29;" in its code.
        c.messages.append(Message::answer(
            MsgStatus::success,
            {.content =
                 QStringLiteral("| 名称 | 值 |\n|---|---|\n| 晴 | %1 |\n\n```js\nconst a = %1;\n```\n").arg(i)}));
    }
    // One display and one inline formula, which is why the browser tests expect exactly two
    // drawings. The \text{} part has to stay real text, as it is searched for in the page and in
    // the PDF.
    c.messages.append(Message::answer(
        MsgStatus::success,
        {.content = QStringLiteral("圆的面积:\n\n$$\\text{圆面积} = \\pi r^2$$\n\n其中 $r$ 是半径。")}));
    c.messages.append(Message::ask(QStringLiteral("</script><img src=x onerror=alert(1)>")));
    return c;
}

// A browser page that records every dialog and console message a script would produce.
class WatchedPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    // Filled in the order the events happen; an empty list at the end means that no alert and no
    // console line was seen.
    QStringList ran;

protected:
    void javaScriptAlert(const QUrl &, const QString &msg) override { ran << QStringLiteral("alert ") + msg; }
    // The engine reports its own complaints here as well, such as a load refused by the page's
    // content policy, so an attempted fetch can show up too.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &msg, int, const QString &) override {
        ran << QStringLiteral("console ") + msg;
    }
};

// runJavaScript returns before the result exists, so the event loop is run until the callback has
// stored it. The separate flag is needed because a script may rightly give an invalid QVariant,
// which could not be told from "no answer yet".
QVariant evaluate(QWebEnginePage &page, const QString &script) {
    QVariant out;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant &v) {
        out = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 30000)) return QStringLiteral("(the script did not answer)");
    return out;
}

}  // namespace

// There are no shared fixtures between the slots, so each test can be run alone by its name.
class TstConversationInBrowser : public QObject {
    Q_OBJECT
private slots:
    // Opened in the browser with scripts on: the texts show, the code is coloured, nothing runs and
    // nothing is fetched.
    void htmlShowsTextAndRunsNothing() {
        TestServices services;
        QTemporaryDir dir;
        HighlightService highlight;
        MathService math;
        ConversationExporter exporter(services, &highlight, {}, &math);
        ConversationToExport c = conversation();
        // The link loses its address in the export. document.links lists only anchors that have an
        // href, so the joined list further down must be the empty string.
        c.messages.append(Message::ask(QStringLiteral("<script>alert('x')</script>\n\n[点](javascript:alert('y'))")));
        const ExportOutcome outcome = waitForRethrow(exporter.exportTo(dir.path(), ExportFormat::Html, c));
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));

        // Declared before the page because locals are destroyed in reverse order, and a profile
        // must outlive its pages. Without a storage name it is off the record and keeps nothing on
        // disk.
        QWebEngineProfile profile;
        WatchedPage page(&profile);
        // The spy must exist before load() is called, or the signal could be missed.
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl::fromLocalFile(outcome.path));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 60000);
        // loadFinished also fires for a failed load; its bool argument tells the two apart.
        QVERIFY(loaded.first().first().toBool());
        const QString text = evaluate(page, QStringLiteral("document.body.innerText")).toString();
        QVERIFY(text.contains(QStringLiteral("第29个问题：星屿的天气怎么样")));
        // innerText gives decoded text, so markup that was escaped in the file reads here just as
        // it was typed.
        QVERIFY(text.contains(QStringLiteral("</script><img src=x onerror=alert(1)>")));
        QVERIFY(text.contains(QStringLiteral("<script>alert('x')</script>")));
        QCOMPARE(evaluate(page, QStringLiteral("document.querySelectorAll('script,img,iframe').length")).toInt(), 0);
        // The conversation has thirty js blocks, so passing takes more than one coloured span per
        // block on average.
        QVERIFY(
            evaluate(page, QStringLiteral("document.querySelectorAll('.code pre span[style*=color]').length")).toInt() >
            30);
        // The formulas are drawn, the display one wider than the text beside it.
        QCOMPARE(evaluate(page, QStringLiteral("document.querySelectorAll('.math svg').length")).toInt(), 2);
        QVERIFY(
            evaluate(page, QStringLiteral("document.querySelector('.math.display svg').getBoundingClientRect().width"))
                .toDouble() > 60);
        // textContent collects text nodes only. The exact match shows that the label is text while
        // the other symbols of the formula add none.
        QCOMPARE(evaluate(page, QStringLiteral("document.querySelector('.math.display').textContent")).toString(),
                 QStringLiteral("圆面积"));
        // The only link left is inert.
        QCOMPARE(evaluate(page, QStringLiteral("[...document.links].map(a => a.href).join()")).toString(), QString());
        // Checked last, so it covers the load and all the evaluations above, during which the
        // event loop kept running.
        QCOMPARE(page.ran, QStringList());
    }

    // The same page in Debian's Chromium, headless, scripts on: the DOM it ends with still has the
    // texts and the coloured code, and the hostile messages' scripts changed neither the title nor
    // the DOM.
    void htmlInChromium() {
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        QVERIFY2(!chromium.isEmpty(), "chromium is needed (scripts/setup installs it)");
        TestServices services;
        QTemporaryDir dir;
        HighlightService highlight;
        MathService math;
        ConversationExporter exporter(services, &highlight, {}, &math);
        ConversationToExport c = conversation();
        // If this ran, the title check on the dumped DOM would fail.
        c.messages.append(Message::ask(QStringLiteral("<script>document.title='被改了'</script>")));
        // Two ways to run without a script element: an image that fails to load and an svg that
        // finishes loading. Either would leave a data-ran attribute on the body.
        c.messages.append(
            Message::ask(QStringLiteral("<img src=x onerror=\"document.body.setAttribute('data-ran','1')\">"
                                        "<svg onload=\"document.body.setAttribute('data-ran','2')\"></svg>")));
        const ExportOutcome outcome = waitForRethrow(exporter.exportTo(dir.path(), ExportFormat::Html, c));
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));

        // The private profile folder keeps the run apart from the user's own browser data. The
        // time budget lets pending timers run before --dump-dom prints the resulting DOM to
        // standard output.
        QStringList args{QStringLiteral("--headless"),
                         QStringLiteral("--disable-gpu"),
                         QStringLiteral("--no-first-run"),
                         QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("chromium-profile")),
                         QStringLiteral("--virtual-time-budget=3000"),
                         QStringLiteral("--dump-dom"),
                         QUrl::fromLocalFile(outcome.path).toString()};
        if (geteuid() == 0) args.prepend(QStringLiteral("--no-sandbox"));  // Chromium refuses root otherwise
        QProcess browser;
        browser.start(chromium, args);
        QVERIFY(browser.waitForFinished(120000));
        const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
        // On failure the last 2000 characters of the browser's error output are shown, as a
        // browser that never started also ends up here.
        QVERIFY2(dom.contains(QStringLiteral("<title>打印的会话</title>")),
                 qPrintable(QString::fromUtf8(browser.readAllStandardError()).right(2000)));
        QVERIFY(dom.contains(QStringLiteral("第29个问题：星屿的天气怎么样")));
        // Serialising the DOM escapes angle brackets in text again, so text shows as &lt; while a
        // real element would show as a plain "<".
        QVERIFY(dom.contains(QStringLiteral("&lt;script&gt;document.title='被改了'&lt;/script&gt;")));
        QVERIFY(dom.contains(QStringLiteral("&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;")));
        // The pattern stays inside the body's start tag, because the name data-ran also occurs in
        // the visible message text.
        QVERIFY(!dom.contains(QRegularExpression(QStringLiteral("<body[^>]*data-ran"))));
        QVERIFY(dom.contains(QStringLiteral("setAttribute('data-ran','1')")));  // shown as text
        QVERIFY(!dom.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
        QVERIFY(!dom.contains(QStringLiteral("<img"), Qt::CaseInsensitive));
        QCOMPARE(dom.count(QStringLiteral("<svg ")), 2);  // the two formulas; the message's svg is text
        QVERIFY(dom.contains(QStringLiteral("&lt;svg onload")));
        QVERIFY(dom.count(QStringLiteral("<span style=\"color:")) > 30);
    }

    // Several A4 pages, the Chinese text extractable, the hostile message printed as text.
    void printsThePageAsText() {
        // Stands for the whole poppler-utils package, which supplies pdfinfo as well.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "poppler-utils is needed");
        TestServices services;
        QTemporaryDir dir;
        MathService math;
        ConversationExporter exporter(services, nullptr, printHtmlToPdf, &math);
        const ExportOutcome outcome =
            waitForRethrow(exporter.exportTo(dir.path(), ExportFormat::Pdf, conversation()), std::chrono::minutes(3));
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        // The clock is read after the export, so this relies on the test clock still giving the
        // value used for the name.
        QCOMPARE(outcome.path, dir.filePath(QStringLiteral("lumo_export_%1.pdf").arg(services.clock->nowMs())));
        // Hidden files are listed too, so a leftover temporary file would fail the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(outcome.path).fileName()});

        // A line such as "Pages:   7" captures "7"; empty output from the tool gives no match and
        // fails below.
        const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                                  .match(run(QStringLiteral("pdfinfo"), {outcome.path}));
        QVERIFY(pages.hasMatch());
        QVERIFY2(pages.captured(1).toInt() >= 3 && pages.captured(1).toInt() <= 30, qPrintable(pages.captured(1)));

        // The "-" sends the text to standard output instead of a file next to the PDF.
        const QString text = run(QStringLiteral("pdftotext"), {outcome.path, QStringLiteral("-")});
        for (const QString &want : {QStringLiteral("打印的会话"), QStringLiteral("第0个问题：星屿的天气怎么样"),
                                    QStringLiteral("第29个问题"), QStringLiteral("const a = 29;"),
                                    QStringLiteral("圆面积"), QStringLiteral("</script><img src=x onerror=alert(1)>")})
            QVERIFY2(text.contains(want), qPrintable(want));
    }
};

// Written by hand because the engine set-up and the context-sharing attribute must both come
// before the application object. qExec returns the number of failures, which becomes the exit
// code.
int main(int argc, char *argv[]) {
    webEngineTestSetUp();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TstConversationInBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_conversation_in_browser.moc"
