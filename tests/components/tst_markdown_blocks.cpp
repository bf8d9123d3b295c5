/*
 * Runs short Markdown texts through the parser and compares the flat list of blocks, the rewritten
 * text or the fence line ranges that come back. Expected lists are built with text() and code();
 * when a comparison in chatBlocks fails, describe() prints both lists. Parsing uses the default
 * options except in withoutChatRules, which passes its own. No state is shared, so the tests can
 * run in any order.
 */
#include <QTest>

#include "components/markdown/markdown_blocks.h"

using K = MarkdownBlock::Kind;
// Stands at global scope, as the macro requires, and ahead of the data column and QFETCH that use
// the type.
Q_DECLARE_METATYPE(QVector<MarkdownBlock>)

namespace {
// Fields are filled by position: kind, html, code, language, level, and a last one left empty.
// Three neighbours are strings, so a changed order in the struct could still compile and put text
// in the wrong field.
MarkdownBlock text(K kind, const QString &html, int level = 0) {
    return {kind, html, {}, {}, level, {}};
}
MarkdownBlock code(const QString &source, const QString &language = {}) {
    return {K::Code, {}, source, language, 0, {}};
}

QString describe(const QVector<MarkdownBlock> &blocks) {
    QStringList lines;
    // The numbers go in first and the three strings in one call, so a "%4" inside a block's text
    // is not taken for a placeholder. The struct's sixth field is not printed.
    for (const auto &b : blocks)
        lines << QStringLiteral("%1/%2 html=[%3] code=[%4] lang=[%5]")
                     .arg(int(b.kind))
                     .arg(b.level)
                     .arg(b.html, b.code, b.language);
    return lines.join(u'\n');
}
}  // namespace

class TestMarkdownBlocks : public QObject {
    Q_OBJECT
private slots:
    void fenceRule_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // A fence already at the start of its line gets a newline too, hence the blank line before
        // the closing one.
        QTest::newRow("after text") << "see:```js\nx\n```"
                                    << "see:\n```js\nx\n\n```";
        QTest::newRow("longer run is one run") << "a````"
                                               << "a\n````";
        QTest::newRow("two backticks stay") << "a``b``"
                                            << "a``b``";
    }
    void fenceRule() {
        QFETCH(QString, in);
        QTEST(Markdown::withFencesOnOwnLine(in), "out");
    }

    void chatBlocks_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QVector<MarkdownBlock>>("expected");
        QTest::newRow("heading and paragraph with soft break")
            << "## Title\n\nline one\nline *two* ~~old~~"
            << QList{text(K::Heading, "Title", 2), text(K::Paragraph, "line one line <i>two</i> <s>old</s>")};
        QTest::newRow("fence after text on the same line")
            << "Here:```python\nprint(1)\n```\nafter"
            << QList{text(K::Paragraph, "Here:"), code("print(1)", "python"), text(K::Paragraph, "after")};
        QTest::newRow("fence without and with unknown language")
            << "```\na\tb\n```\n\n```nope extra\nz\n```" << QList{code("a\tb"), code("z", "nope")};
        // The spaces around the code are dropped from both paragraphs.
        QTest::newRow("inline code becomes its own block")
            << "call `f()` now" << QList{text(K::Paragraph, "call"), code("f()"), text(K::Paragraph, "now")};
        // The level counts nesting from 1, and the marker is part of the html: "  1. one" under a
        // bullet gives level 2 and "1.&nbsp;one".
        QTest::newRow("lists, task items and nesting")
            << "- a\n- [x] done\n- [ ] open\n  1. one\n  2. two"
            << QList{text(K::ListItem, "•&nbsp;a", 1), text(K::ListItem, "☑&nbsp;done", 1),
                     text(K::ListItem, "☐&nbsp;open", 1), text(K::ListItem, "1.&nbsp;one", 2),
                     text(K::ListItem, "2.&nbsp;two", 2)};
        QTest::newRow("quote and rule") << "> quoted **bold**\n\n---"
                                        << QList{text(K::Quote, "quoted <b>bold</b>", 1), text(K::Rule, {})};
        QTest::newRow("autolink and escaped html")
            << "go https://example.com <b>x</b>"
            << QList{text(K::Paragraph,
                          "go <a href=\"https://example.com\">https://example.com</a> &lt;b&gt;x&lt;/b&gt;")};
    }
    void chatBlocks() {
        QFETCH(QString, markdown);
        QFETCH(QVector<MarkdownBlock>, expected);
        const auto got = Markdown::blocks(markdown);
        QVERIFY2(got == expected, qPrintable(describe(got) + "\n--- expected\n" + describe(expected)));
    }

    void tableKeepsCellsAndAlignment() {
        const auto got = Markdown::blocks("| a | b |\n|:-:|--:|\n| `x` | 2 |");
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].kind, K::Table);
        // Only fragments are compared, so the markup around the cells may change. Inline code
        // stays in its cell here and does not split the table.
        QVERIFY(got[0].html.contains("<th align=\"center\">a</th><th align=\"right\">b</th>"));
        QVERIFY(got[0].html.contains("<td align=\"center\"><code style=\"color:#959595\">x</code></td>"));
    }

    void foldRanges() {
        using R = Markdown::LineRange;
        QCOMPARE(Markdown::fencedBlocks("a\n```js\nx\n```\nb\n~~~~\n```\n~~~~\n```\nopen"),
                 (QVector<R>{{1, 3}, {5, 7}, {8, 9}}));
        // A fence opened on the last line, with nothing after it, gives no range.
        QCOMPARE(Markdown::fencedBlocks("text ``` not a fence\n```"), QVector<R>{});
    }

    // The agreement view: fences and inline code as written.
    void withoutChatRules() {
        const Markdown::Options plain{false};
        QCOMPARE(Markdown::blocks("a```b```", plain),
                 QList{text(K::Paragraph, "a<code style=\"color:#959595\">b</code>")});
        QCOMPARE(Markdown::blocks("```dart\nvar x;\n```", plain), QList{code("var x;", "dart")});
    }

    // Nesting no text needs (a model can still write it): shown as its text, not a crash.
    void deepNestingIsShownFlat() {
        for (const QString &prefix : {QStringLiteral(">"), QStringLiteral("- ")}) {
            const QVector<MarkdownBlock> blocks = Markdown::blocks(prefix.repeated(100000) + QStringLiteral("深处"));
            // Checked first because last() needs a non-empty list.
            QVERIFY(!blocks.isEmpty());
            QVERIFY(blocks.last().html.contains(QStringLiteral("深处")));
        }
    }
};

QTEST_GUILESS_MAIN(TestMarkdownBlocks)
#include "tst_markdown_blocks.moc"
