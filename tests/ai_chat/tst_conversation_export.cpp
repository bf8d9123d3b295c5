// Conversations leave the app as Markdown and as one self-contained HTML page.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>
#include <unistd.h>

#include "ai_chat/export/conversation_exporter.h"
#include "ai_chat/export/export_markdown.h"
#include "components/highlight/code_theme.h"
#include "components/highlight/highlight_service.h"
#include "components/highlight/hljs_engine.h"
#include "components/highlight/styled_code.h"
#include "components/math/math_service.h"
#include "support/coro_test.h"
#include "support/file_size_limit.h"
#include "support/test_services.h"

namespace {

constexpr qint64 kStart = 1700000000000;  // 2023-11-14 22:13:20 UTC

const QString kCode = QStringLiteral("int main() {\n\treturn 0;\n}");
const QString kHostile = QStringLiteral(
    "</script><script>alert(1)</script> <img src=x onerror=alert(2)> [点我](javascript:alert(3)) "
    "[官网](https://example.com/a?b=1&c=2)");

Message at(Message m, qint64 createAt) {
    m.createAt = createAt;
    return m;
}

ConversationToExport fixture() {
    ConversationToExport c;
    c.title = QStringLiteral("周报 <b>草稿</b>\n第二行");
    c.askerName = QStringLiteral("小明");
    c.messages = {
        at(Message::system(QStringLiteral("你是一个助手"), MsgStatus::success), kStart),
        at(Message::ask(QStringLiteral("给我一个表格和代码")), kStart + 60000),
        at(Message::answer(MsgStatus::success,
                           {.content = QStringLiteral("| 名称 | 值 |\n|---|:-:|\n| 甲 | 1 |\n\n```cpp\n") + kCode +
                                       QStringLiteral("\n```\n")}),
           kStart + 61000),
        at(Message::ask(kHostile), kStart + 120000),
        at(Message::answer(MsgStatus::success, {.content = QStringLiteral("没写完的代码:\n```python\nprint(1)")}), -1),
    };
    Message marker;  // a row of another type: no role, not exported
    marker.type = 7;
    marker.content = QStringLiteral("不该出现");
    c.messages.insert(1, marker);
    return c;
}

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TstConversationExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        qputenv("TZ", "UTC");
        tzset();
    }

    // Title, then a heading with time and role per message and the text exactly as written; a fence the
    // text leaves open is closed so the next heading stays a heading.
    void markdownKeepsTheTextAsWritten() {
        const QString want =
            QStringLiteral(
                "# 周报 <b>草稿</b> 第二行\n"
                "\n## 2023-11-14 22:13:20 · 系统\n\n你是一个助手\n"
                "\n## 2023-11-14 22:14:20 · 小明\n\n给我一个表格和代码\n"
                "\n## 2023-11-14 22:14:21 · 小屿\n\n| 名称 | 值 |\n|---|:-:|\n| 甲 | 1 |\n\n```cpp\n") +
            kCode + QStringLiteral("\n```\n") + QStringLiteral("\n## 2023-11-14 22:15:20 · 小明\n\n") + kHostile +
            QStringLiteral("\n\n## 小屿\n\n没写完的代码:\n```python\nprint(1)\n```\n");
        QCOMPARE(exportMarkdown(fixture()), want);
    }

    // The page: rendered Markdown with code coloured as the detail page colours it, every message text
    // and the title escaped, nothing loaded and nothing run.
    void htmlIsSelfContainedAndEscaped() {
        TestServices services;
        HighlightService highlight;
        ConversationExporter exporter(services, &highlight);
        const QString html = waitForRethrow(exporter.render(ExportFormat::Html, fixture()));

        QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(html.contains(QStringLiteral("<title>周报 &lt;b&gt;草稿&lt;/b&gt; 第二行</title>")));
        QVERIFY(html.contains(QStringLiteral("<h1>周报 &lt;b&gt;草稿&lt;/b&gt; 第二行</h1>")));
        QVERIFY(html.contains(QStringLiteral("content=\"default-src 'none'; style-src 'unsafe-inline'\"")));

        // The messages in order, each with time and role; the marker row is left out.
        static const QRegularExpression head(
            QStringLiteral("<article class=\"message (\\w+)\">\n<h2>(?:<time>([^<]*)</time>)?<span "
                           "class=\"role\">([^<]*)</span></h2>"));
        QStringList heads;
        for (auto it = head.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            heads << m.captured(1) + u'|' + m.captured(2) + u'|' + m.captured(3);
        }
        QCOMPARE(heads,
                 (QStringList{"system|2023-11-14 22:13:20|系统", "ask|2023-11-14 22:14:20|小明",
                              "answer|2023-11-14 22:14:21|小屿", "ask|2023-11-14 22:15:20|小明", "answer||小屿"}));
        QVERIFY(!html.contains(QStringLiteral("不该出现")));

        // The table and the coloured code, tabs as the chat shows them.
        QVERIFY(html.contains(QStringLiteral("<th>名称</th><th align=\"center\">值</th>")));
        QVERIFY(html.contains(QStringLiteral("<td>甲</td><td align=\"center\">1</td>")));
        const QString expanded = CodeText::expandTabs(kCode);
        const QString coloured = StyledCode::fromHljsHtml(HljsEngine().highlightHtml(expanded, QStringLiteral("cpp")),
                                                          CodeTheme::atomOneLight())
                                     .toRichText();
        QVERIFY(coloured.contains(QStringLiteral("<span style=\"color:")));
        QVERIFY(html.contains(QStringLiteral("<div class=\"lang\">cpp</div>") + coloured));
        QVERIFY(html.contains(CodeTheme::atomOneLight().background().name()));

        // The hostile message is text; only the web link keeps its address.
        QVERIFY(
            html.contains(QStringLiteral("&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt; &lt;img src=x "
                                         "onerror=alert(2)&gt; <a>点我</a> "
                                         "<a href=\"https://example.com/a?b=1&amp;c=2\">官网</a>")));
        for (const char *forbidden : {"<script", "<img", "javascript:", "<link", "<iframe", "@import", "url("})
            QVERIFY2(!html.contains(QLatin1String(forbidden), Qt::CaseInsensitive), forbidden);
        static const QRegularExpression loadingOrRunning(QStringLiteral("<[a-z][^>]*\\s(src|on[a-z]+)="),
                                                         QRegularExpression::CaseInsensitiveOption);
        QVERIFY(!loadingOrRunning.match(html).hasMatch());
    }

    // Formulas are drawn as inline SVG by the math service; one that does not parse shows its TeX in
    // the code style, currency stays text, a link inside a formula keeps only a web address, and the
    // Markdown keeps the TeX as written.
    void formulasAreInlineSvg() {
        const QString text = QStringLiteral(
            "行内 $E=mc^2$,价格 $5 and $10。\n\n$$\\text{面积} = \\pi r^2$$\n\n坏的 $\\frac{1$ 和 "
            "$\\href{javascript:alert(1)}{x}+\\href{https://example.com/}{y}$\n\n| 列 |\n|---|\n| $a_1$ |\n");
        ConversationToExport c;
        c.title = QStringLiteral("公式");
        c.messages = {Message::answer(MsgStatus::success, {.content = text})};
        QVERIFY(exportMarkdown(c).contains(text));

        TestServices services;
        MathService math;
        ConversationExporter exporter(services, nullptr, {}, &math);
        const QString html = waitForRethrow(exporter.render(ExportFormat::Html, c), std::chrono::minutes(2));
        QCOMPARE(html.count(QStringLiteral("<span class=\"math\"><svg")), 3);  // E=mc², the links, a₁
        QCOMPARE(html.count(QStringLiteral("<span class=\"math display\"><svg")), 1);
        // \text{} drawn as text (the reader's fonts, so Chinese shows and can be found), not as paths.
        QVERIFY(html.contains(QStringLiteral(">面</text>")));
        QVERIFY(html.contains(QStringLiteral(">积</text>")));
        QVERIFY(html.contains(QStringLiteral("价格 $5 and $10。")));
        QVERIFY(html.contains(QStringLiteral("<code class=\"tex\">$\\frac{1$</code>")));
        QVERIFY(html.contains(QStringLiteral("href=\"https://example.com/\"")));
        QVERIFY(!html.contains(QStringLiteral("javascript:")));
        QVERIFY(!html.contains(QChar(MathText::kOpen)));
        static const QRegularExpression loading(QStringLiteral("<[a-z][^>]*\\s(src|on[a-z]+)=|url\\("),
                                                QRegularExpression::CaseInsensitiveOption);
        QVERIFY(!loading.match(html).hasMatch());

        // Without the service every formula shows its TeX.
        ConversationExporter plain(services, nullptr);
        const QString bare = waitForRethrow(plain.render(ExportFormat::Html, c));
        QVERIFY(!bare.contains(QStringLiteral("<svg")));
        QVERIFY(bare.contains(QStringLiteral("<code class=\"tex\">$E=mc^2$</code>")));
    }

    // Names carry the clock's milliseconds; an export in the same millisecond takes the next free name,
    // so an earlier file is never replaced.
    void filesAreNamedAndNeverReplaced() {
        TestServices services;
        QTemporaryDir dir;
        ConversationExporter exporter(services, nullptr);
        const qint64 now = services.clock->nowMs();
        const ExportOutcome first = waitForRethrow(exporter.exportTo(dir.path(), ExportFormat::Markdown, fixture()));
        QVERIFY2(first.ok(), qPrintable(first.error));
        QCOMPARE(first.path, dir.filePath(QStringLiteral("lumo_export_%1.md").arg(now)));
        QCOMPARE(QString::fromUtf8(readAll(first.path)), exportMarkdown(fixture()));

        ConversationToExport other = fixture();
        other.title = QStringLiteral("另一个");
        const ExportOutcome second = waitForRethrow(exporter.exportTo(dir.path(), ExportFormat::Markdown, other));
        QCOMPARE(second.path, dir.filePath(QStringLiteral("lumo_export_%1.md").arg(now + 1)));
        QCOMPARE(QString::fromUtf8(readAll(first.path)), exportMarkdown(fixture()));

        const ExportOutcome page = waitForRethrow(exporter.exportTo(dir.path(), ExportFormat::Html, fixture()));
        QCOMPARE(page.path, dir.filePath(QStringLiteral("lumo_export_%1.html").arg(now)));
        QVERIFY(readAll(page.path).contains("<h1>周报"));
    }

    // A folder that cannot take the file: a clear Chinese reason and nothing left behind.
    void unwritableFolderLeavesNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only folder") << "readonly";
        QTest::newRow("kernel folder") << "sys";
        QTest::newRow("disk full mid-write") << "full";
        QTest::newRow("missing folder") << "missing";
    }
    void unwritableFolderLeavesNothing() {
        QFETCH(QString, kind);
        if (kind == u"readonly" && geteuid() == 0) QSKIP("root writes into read-only folders");
        TestServices services;
        QTemporaryDir tmp;
        QString folder = tmp.filePath(QStringLiteral("导出"));
        QVERIFY(QDir().mkpath(folder));
        if (kind == u"readonly") QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        if (kind == u"sys") folder = QStringLiteral("/sys");
        if (kind == u"missing") folder = tmp.filePath(QStringLiteral("没有这个文件夹"));
        ConversationExporter exporter(services, nullptr);
        ConversationToExport big = fixture();
        for (int i = 0; i < 200; ++i) big.messages.append(Message::ask(QString(100, u'长')));
        ExportOutcome outcome;
        {
            std::optional<FileSizeLimit> full;
            if (kind == u"full") QVERIFY(full.emplace(4096).ok());
            outcome = waitForRethrow(exporter.exportTo(folder, ExportFormat::Html, big));
        }
        QVERIFY(!outcome.ok());
        QVERIFY(outcome.path.isEmpty());
        QVERIFY2(outcome.error.startsWith(QStringLiteral("导出失败:")), qPrintable(outcome.error));
        QVERIFY(outcome.error.contains(QDir::toNativeSeparators(folder)));
        if (kind != u"sys")
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QFile::setPermissions(tmp.filePath(QStringLiteral("导出")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TstConversationExport)
#include "tst_conversation_export.moc"
