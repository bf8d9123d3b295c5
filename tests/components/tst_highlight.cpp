/*
 * Checks code highlighting from engine to cache. The engine turns source into HTML with hljs
 * classes, which is compared with what node produces from the same library. StyledCode then parses
 * that HTML against a theme into plain text with formatted runs. HighlightService does the
 * highlighting asynchronously, announces the result by signal and keeps it for later lookups. The
 * node comparison needs node on the search path and highlight.js installed under web/node_modules.
 */
#include <QDir>
#include <QJsonArray>
#include <QStandardPaths>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "components/highlight/code_theme.h"
#include "components/highlight/highlight_service.h"
#include "components/highlight/hljs_engine.h"
#include "components/highlight/styled_code.h"

namespace {
// The build defines the source directory as a string literal, which the compiler joins to the
// path, so the samples are found from whatever directory the test runs in.
const QString kSamples = QStringLiteral(XINGYU_SOURCE_DIR "/tests/components/hljs_samples");

// An unreadable file gives an empty string rather than an error. The comparison still notices,
// because highlighted output must contain an hljs span.
QString readText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}  // namespace

class TestHighlight : public QObject {
    Q_OBJECT
private slots:
    // The bundled highlight.js in the app's engine gives node's highlight.js output, byte for byte.
    void sameAsNode() {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        // A missing node fails the test instead of skipping it.
        QVERIFY2(!node.isEmpty(), "node is needed for the golden comparison");
        // With -e there is no script file in the argument list, so the extra arguments start at
        // index 1: the library folder, the JSON list of file and language pairs, then the sample
        // folder. All results come back as one JSON object keyed by file name.
        const QString script = QStringLiteral(
            "const hljs = require(process.argv[1]); const fs = require('fs'); const out = {};"
            "for (const [file, lang] of JSON.parse(process.argv[2]))"
            "  out[file] = hljs.highlight(fs.readFileSync(process.argv[3] + '/' + file, 'utf8'),"
            "                             { language: lang, ignoreIllegals: true }).value;"
            "process.stdout.write(JSON.stringify(out));");
        const QList<QPair<QString, QString>> samples = {
            {"sample.cpp", "cpp"},   {"sample.py", "python"}, {"sample.js", "javascript"},
            {"sample.dart", "dart"}, {"sample.html", "html"}, {"sample.sql", "sql"},
            {"sample.sh", "bash"},   {"sample.json", "json"}, {"sample.md", "markdown"},
        };
        QJsonArray list;
        for (const auto &[file, lang] : samples) list.append(QJsonArray{file, lang});
        QProcess proc;
        proc.start(node,
                   {QStringLiteral("-e"), script, QStringLiteral(XINGYU_SOURCE_DIR "/web/node_modules/highlight.js"),
                    QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)), kSamples});
        // False here means that node did not start or did not finish within a minute. An error
        // thrown in the script shows up in the exit code checked next.
        QVERIFY(proc.waitForFinished(60000));
        QCOMPARE(proc.exitCode(), 0);
        const QJsonObject expected = QJsonDocument::fromJson(proc.readAllStandardOutput()).object();
        // Output that is not valid JSON parses to an empty object, so this count catches it before
        // the files are compared one by one.
        QCOMPARE(expected.size(), samples.size());

        HljsEngine engine;
        QVERIFY(engine.isReady());
        for (const auto &[file, lang] : samples) {
            const QString ours = engine.highlightHtml(readText(kSamples + u'/' + file), lang);
            const QString theirs = expected.value(file).toString();
            // Guards against an empty agreement: if both sides fell back to plain escaped text
            // they would match without anything having been highlighted.
            QVERIFY2(ours.contains(QStringLiteral("<span class=\"hljs-")), qPrintable(file));
            if (ours != theirs) {
                // Finds the first differing character, or the end of the shorter text when one is
                // a prefix of the other.
                qsizetype at = 0;
                while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) ++at;
                // The excerpts begin 40 characters before the difference. Near the start the
                // position turns negative and mid shortens the piece: at 10 it asks for -30 and
                // returns the first 90 characters. QFAIL leaves the test, so only the first
                // differing file is reported.
                QFAIL(qPrintable(QStringLiteral("%1 differs at %2:\nours:  %3\nnode:  %4")
                                     .arg(file)
                                     .arg(at)
                                     .arg(ours.mid(at - 40, 120), theirs.mid(at - 40, 120))));
            }
        }
    }

    void languageLookup_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("language");
        QTest::newRow("name") << "python"
                              << "python";
        QTest::newRow("name in upper case") << "CPP"
                                            << "cpp";
        QTest::newRow("alias") << "c++"
                               << "cpp";
        QTest::newRow("alias mixed case") << "Js"
                                          << "javascript";
        QTest::newRow("shell alias") << "sh"
                                     << "bash";
        QTest::newRow("dart") << "Dart"
                              << "dart";
        // The lookup returns the library's own name for a language, not the one asked for: HTML is
        // handled by the xml grammar.
        QTest::newRow("html is xml") << "HTML"
                                     << "xml";
        // An unknown name gives an empty string, the same answer as for an empty question.
        QTest::newRow("unknown") << "nope"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void languageLookup() {
        QFETCH(QString, asked);
        // Static, so the rows of the table share one engine instead of loading the library again
        // for each.
        static HljsEngine engine;
        QTEST(engine.languageFor(asked), "language");
    }

    void unknownLanguageIsPlainText() {
        HljsEngine engine;
        // Text without a known language is still escaped, because the result is read as HTML
        // afterwards and a bare less-than sign would look like a tag.
        QCOMPARE(engine.highlightHtml(QStringLiteral("a < b && c"), QStringLiteral("nope")),
                 QStringLiteral("a &lt; b &amp;&amp; c"));
        // An empty language takes the same plain path. The tab must survive the trip through HTML,
        // and without spans there is nothing to colour.
        const StyledCode code =
            StyledCode::fromHljsHtml(engine.highlightHtml("x\ty", QString()), CodeTheme::atomOneLight());
        QCOMPARE(code.text, QStringLiteral("x\ty"));
        QVERIFY(code.runs.isEmpty());
    }

    // Theme rules: nesting inherits, a descendant rule beats the plain one, a compound class beats
    // the single class, entities decode.
    void themeFormatsFollowTheCss() {
        const CodeTheme &theme = CodeTheme::atomOneLight();
        QCOMPARE(theme.foreground(), QColor("#383a42"));
        QCOMPARE(theme.background(), QColor("#fafafa"));
        // Covers each rule once: a string nested in a meta span, a title with and without the
        // extra class, and a comment holding a hexadecimal and a named entity.
        const StyledCode code = StyledCode::fromHljsHtml(
            QStringLiteral("<span class=\"hljs-meta\">#include <span class=\"hljs-string\">&lt;x&gt;</span></span>"
                           " <span class=\"hljs-title class_\">Foo</span> <span class=\"hljs-title\">f</span>"
                           "<span class=\"hljs-comment\">//&#x27;c&quot;</span>"),
            theme);
        QCOMPARE(code.text, QStringLiteral("#include <x> Foo f//'c\""));
        struct Expect {
            QString text;
            QColor color;
            bool italic;
        };
        // In text order. The bare title f has the colour of the meta text, while Foo differs from
        // it only through the added class.
        const QList<Expect> want = {{"#include ", QColor("#4078f2"), false},
                                    {"<x>", QColor("#50a14f"), false},
                                    {"Foo", QColor("#c18401"), false},
                                    {"f", QColor("#4078f2"), false},
                                    {"//'c\"", QColor("#a0a1a7"), true}};
        // The two blanks between the spans have no style and so no run, which leaves five. A wrong
        // count ends the test here, before the loop indexes past the end.
        QCOMPARE(code.runs.size(), want.size());
        for (int i = 0; i < want.size(); ++i) {
            const auto &run = code.runs[i];
            // Run positions count characters of the decoded text, so cutting the text with them
            // must give back the piece without entities.
            QCOMPARE(code.text.mid(run.start, run.length), want[i].text);
            QCOMPARE(run.format.foreground().color(), want[i].color);
            QCOMPARE(run.format.fontItalic(), want[i].italic);
        }
        QCOMPARE(CodeTheme::monokaiSublime().background(), QColor("#23241f"));
    }

    void serviceAnswersFromTheWorkerThenFromTheCache() {
        HighlightService service;
        // The spy has to be connected before the first request, or an answer could be missed.
        QSignalSpy spy(&service, &HighlightService::highlighted);
        const QString code = QStringLiteral("int x = 1;");
        // A null string means not cached yet.
        QVERIFY(service.cached(code, "cpp").isNull());
        service.request(code, QStringLiteral("cpp"));
        service.request(code, QStringLiteral("cpp"));  // already queued: one answer
        // The wait keeps the event loop running, which lets the worker's answer arrive in this
        // thread.
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 20000);
        // The third argument of the signal carries the finished HTML.
        const QString html = spy.first().at(2).toString();
        QVERIFY(html.contains(QStringLiteral("hljs-type")));
        // The cache ignores the case of the language name: the entry stored for cpp is found as
        // CPP.
        QCOMPARE(service.cached(code, QStringLiteral("CPP")), html);
        service.request(code, QStringLiteral("cpp"));
        // A request for cached code sends no signal, so callers must look in the cache first. The
        // pause gives a stray answer time to arrive, including a late second one from the doubled
        // request above.
        QTest::qWait(50);
        QCOMPARE(spy.size(), 1);
    }
};

// An application without a GUI is enough, since the formats and colours compared here are plain
// values and nothing is drawn.
QTEST_GUILESS_MAIN(TestHighlight)
#include "tst_highlight.moc"
