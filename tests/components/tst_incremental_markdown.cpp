#include <QRandomGenerator>
#include <QTest>

#include "components/markdown/incremental_markdown.h"

// A streamed answer built block by block: whatever the pieces, the blocks equal a fresh parse of
// the whole text, and a piece parses only the open block again.

namespace {

QString describe(const QVector<MarkdownBlock> &blocks) {
    QStringList lines;
    for (const auto &b : blocks)
        lines << QStringLiteral("%1/%2 html=[%3] code=[%4] lang=[%5]")
                     .arg(int(b.kind))
                     .arg(b.level)
                     .arg(b.html, b.code, b.language);
    return lines.join(u'\n');
}

// Texts whose later lines change what earlier lines were: a setext underline, a table's delimiter
// row, fences glued to text, lists that go loose, a quote taken over lazily, CRLF line ends.
const char *const kTexts[] = {
    "# 标题\n\n第一段，**加粗**和`代码`。\n\n第二段\n继续\n===\n\n- 一\n- 二\n\n  还是二\n- 三\n",
    "介绍\n| 名称 | 值 |\n|:--|--:|\n| a | 1 |\n| b | 2 |\n尾行\n\n结束",
    "看代码:```cpp\nint main() {\n\n  return 0;\n}\n```之后的话\n```\n未闭合的代码\n",
    "> 引用\n懒惰的继续\n> > 嵌套\n\n1. 甲\n2. 乙\n   1. 丙\n\n---\n\n- [x] 完成\n- [ ] 未完成\n",
    "Line one\r\nline two\r\n\r\n    indented code\r\n\r\nafter ~~struck~~ <b>html</b>\n",
    "段落\n\n```py\nprint('x')\n```\n\n``\n行内 `` 两个反引号 ````\n",
};

}  // namespace

class TestIncrementalMarkdown : public QObject {
    Q_OBJECT
private slots:
    void everySplitGivesAFreshParse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("chat");
        int i = 0;
        for (const char *t : kTexts) {
            QTest::addRow("chat rules, text %d", i) << QString::fromUtf8(t) << true;
            QTest::addRow("as written, text %d", i++) << QString::fromUtf8(t) << false;
        }
    }
    void everySplitGivesAFreshParse() {
        QFETCH(QString, text);
        QFETCH(bool, chat);
        const Markdown::Options options{chat};
        const QString expected = describe(Markdown::blocks(text, options));
        // Two pieces, cut at every offset.
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            IncrementalMarkdown md(options);
            md.append(QStringView(text).left(cut));
            md.append(QStringView(text).mid(cut));
            QVERIFY2(describe(md.blocks()) == expected, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
        // Pieces of 1–8 characters, and every prefix on the way equals a fresh parse of that prefix.
        QRandomGenerator random(7);
        IncrementalMarkdown md(options);
        for (qsizetype at = 0; at < text.size();) {
            const qsizetype n = std::min<qsizetype>(1 + random.bounded(8), text.size() - at);
            md.append(QStringView(text).mid(at, n));
            at += n;
            QCOMPARE(describe(md.blocks()), describe(Markdown::blocks(text.left(at), options)));
        }
    }

    // Texts drawn from the pieces Markdown is made of, streamed in random pieces: each step equals
    // a fresh parse of what has arrived.
    void randomTextsGiveAFreshParse() {
        static const char *const kTokens[] = {
            "# ",   "- ", "1. ", "> ",  "```", "```js",  "`",    "|",    "---", "\n",   "\n",     "\n\n",
            "文字", "**", "  ",  "===", " ",   "[a](b)", "\r\n", "    ", "~~",  "|:-|", "- [ ] ", "<div>"};
        QRandomGenerator random(11);
        for (int round = 0; round < 2000; ++round) {
            QString text;
            const int length = 5 + random.bounded(40);
            for (int i = 0; i < length; ++i)
                text += QString::fromUtf8(kTokens[random.bounded(int(std::size(kTokens)))]);
            const Markdown::Options options{random.bounded(2) == 0};
            IncrementalMarkdown md(options);
            for (qsizetype at = 0; at < text.size();) {
                const qsizetype n = std::min<qsizetype>(1 + random.bounded(6), text.size() - at);
                md.append(QStringView(text).mid(at, n));
                at += n;
                const QString got = describe(md.blocks());
                const QString want = describe(Markdown::blocks(text.left(at), options));
                QVERIFY2(
                    got == want,
                    qPrintable(QStringLiteral("round %1, text so far: [%2]\ngot\n%3\nwanted\n%4")
                                   .arg(round)
                                   .arg(QString::fromLatin1(text.left(at).toUtf8().toPercentEncoding()), got, want)));
            }
        }
    }

    // Finished blocks are kept: a piece of a long answer parses only its open block, and the change
    // says which blocks stayed.
    void aPieceParsesOnlyTheOpenBlock() {
        IncrementalMarkdown md;
        QString answer;
        for (int i = 0; i < 200; ++i) answer += QStringLiteral("第%1段，一些文字。\n\n").arg(i);
        md.append(answer);
        const qsizetype before = md.blocks().size();
        QCOMPARE(before, 200);
        // The last paragraph stays open until a block after it begins.
        const IncrementalMarkdown::Change change = md.append(u"新的一段");
        QCOMPARE(change.kept, 199);
        QVERIFY2(change.parsedChars < 20, qPrintable(QString::number(change.parsedChars)));
        QCOMPARE(md.blocks().size(), 201);
        const IncrementalMarkdown::Change more = md.append(u"还在继续");
        QCOMPARE(more.kept, 200);
        QCOMPARE(md.blocks().last().html, QStringLiteral("新的一段还在继续"));
    }
};

QTEST_APPLESS_MAIN(TestIncrementalMarkdown)
#include "tst_incremental_markdown.moc"
