// A conversation printed to PDF by the browser engine, read back with poppler's tools.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "ai_chat/export/conversation_exporter.h"
#include "support/coro_test.h"
#include "support/test_services.h"
#include "support/web_engine_test.h"

namespace {

// Prints a sample conversation to PDF through the exporter, then checks the file's name, its page
// count and the text that poppler can extract. The helper returns empty text when a tool is
// missing or takes over a minute, so the checks on its output fail rather than wait for ever.
// Engine set-up has to precede the application object, and the export must finish before the tools
// read its path.
QString run(const QString &tool, const QStringList &args) {
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty()) return {};
    QProcess p;
    p.start(exe, args);
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Builds 61 messages: thirty numbered pairs, then the hostile question at the very end, so finding
// it shows that the text runs through to the last message.
ConversationToExport conversation() {
    ConversationToExport c;
    c.title = QStringLiteral("打印的会话");
    for (int i = 0; i < 30; ++i) {
        c.messages.append(Message::ask(QStringLiteral("第%1个问题：星屿的天气怎么样").arg(i)));
        c.messages.append(Message::answer(
            MsgStatus::success,
            {.content =
                 QStringLiteral("| 名称 | 值 |\n|---|---|\n| 晴 | %1 |\n\n```js\nconst a = %1;\n```\n").arg(i)}));
    }
    c.messages.append(Message::ask(QStringLiteral("</script><img src=x onerror=alert(1)>")));
    return c;
}

}  // namespace

class TstConversationPdf : public QObject {
    Q_OBJECT
private slots:
    // Several A4 pages, the Chinese text extractable, the hostile message printed as text.
    void printsThePageAsText() {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "poppler-utils is needed");
        TestServices services;
        QTemporaryDir dir;
        ConversationExporter exporter(services, nullptr);
        const ExportOutcome outcome =
            waitForRethrow(exporter.exportTo(dir.path(), ExportFormat::Pdf, conversation()), std::chrono::minutes(3));
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        QCOMPARE(outcome.path, dir.filePath(QStringLiteral("lumo_export_%1.pdf").arg(services.clock->nowMs())));
        // Exactly one entry, hidden ones included: nothing but the PDF may remain in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(outcome.path).fileName()});

        const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                                  .match(run(QStringLiteral("pdfinfo"), {outcome.path}));
        QVERIFY(pages.hasMatch());
        // A range rather than a fixed count, since line and page breaks shift with the fonts
        // installed.
        QVERIFY2(pages.captured(1).toInt() >= 3 && pages.captured(1).toInt() <= 30, qPrintable(pages.captured(1)));

        // "-" selects standard output, which is what the helper returns.
        const QString text = run(QStringLiteral("pdftotext"), {outcome.path, QStringLiteral("-")});
        for (const QString &want :
             {QStringLiteral("打印的会话"), QStringLiteral("第0个问题：星屿的天气怎么样"), QStringLiteral("第29个问题"),
              QStringLiteral("const a = 29;"), QStringLiteral("</script><img src=x onerror=alert(1)>")})
            QVERIFY2(text.contains(want), qPrintable(want));
    }
};

int main(int argc, char *argv[]) {
    webEngineTestSetUp();
    // Qt requires this attribute to be set before the application is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TstConversationPdf test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_conversation_pdf.moc"
