/*
 * Checks the Dart highlighter from raw spans to coloured text, and the Markdown image rewriting
 * that runs apart from it. The span table feeds source text to the scanner and compares typed
 * start and end offsets, together with the flag that says whether the scan found anything. The
 * format test then follows such offsets into coloured runs over unescaped text. The image table
 * compares Markdown before and after rewriting.
 */
#include <QTest>

#include "components/markdown/dart_syntax_highlighter.h"
#include "components/markdown/markdown_blocks.h"

using Type = DartSyntaxHighlighter::Type;
using Span = DartSyntaxHighlighter::Span;
// Lets a vector of spans travel through the test data table as a column value.
Q_DECLARE_METATYPE(QVector<Span>)

class TestDartHighlighter : public QObject {
    Q_OBJECT
private slots:
    void spans_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QVector<Span>>("expected");
        // Offsets are start and exclusive end, so "final" is 0 to 5. The plain identifier x at 6
        // and the blanks get no span at all.
        QTest::newRow("keyword, constant, punctuation") << "final x = kMax;" << true
                                                        << QVector<Span>{{Type::Keyword, 0, 5},
                                                                         {Type::Punctuation, 8, 9},
                                                                         {Type::Constant, 10, 14},
                                                                         {Type::Punctuation, 14, 15}};
        QTest::newRow("underscore class covers the underscore") << "_Foo" << true << QVector<Span>{{Type::Klass, 0, 4}};
        QTest::newRow("lone underscore is a keyword") << "_" << true << QVector<Span>{{Type::Keyword, 0, 1}};
        QTest::newRow("line comment to the end stops the scan")
            << "a = 1 // end" << true
            << QVector<Span>{{Type::Punctuation, 2, 3}, {Type::Number, 4, 5}, {Type::Comment, 6, 12}};
        // The hash sign opens a line comment just as two slashes do. The newline at offset 3
        // belongs to the comment, so the next token starts at 4.
        QTest::newRow("line comment takes its newline")
            << "# x\nint" << true << QVector<Span>{{Type::Comment, 0, 4}, {Type::Keyword, 4, 7}};
        // Chinese characters outside strings and comments are classed as punctuation, and two
        // touching spans of that type become one.
        QTest::newRow("adjacent CJK merge") << "中文" << true << QVector<Span>{{Type::Punctuation, 0, 2}};
        // Only touching spans merge: the blank at offset 3 keeps these two apart although their
        // type is the same.
        QTest::newRow("strings apart stay two")
            << "'a' \"b\"" << true << QVector<Span>{{Type::String, 0, 3}, {Type::String, 4, 7}};
        // The comment runs to the last closing mark, so the x between the two comments is
        // swallowed and gets no span of its own.
        QTest::newRow("block comment is greedy")
            << "/* a */ x /* b */" << true << QVector<Span>{{Type::Comment, 0, 17}};
        QTest::newRow("numbers and annotation")
            << "@override 3.14" << true << QVector<Span>{{Type::Keyword, 0, 9}, {Type::Number, 10, 14}};
        QTest::newRow("ideographic and no-break spaces are blanks")
            << QStringLiteral("a\u3000= 1\u00A0+ 2") << true
            << QVector<Span>{
                   {Type::Punctuation, 2, 3}, {Type::Number, 4, 5}, {Type::Punctuation, 6, 7}, {Type::Number, 8, 9}};
        QTest::newRow("unknown first character gives up") << "$x = 1" << false << QVector<Span>{};
        // The source has 7 characters. The scan stops at the dollar sign at 4 and marks the rest
        // as punctuation up to 7 - 1 = 6, leaving the final c without a span.
        QTest::newRow("unknown later character: punctuation to one before the end")
            << "a + $bc" << true << QVector<Span>{{Type::Punctuation, 2, 3}, {Type::Punctuation, 4, 6}};
    }
    void spans() {
        QFETCH(QString, source);
        bool found = false;
        const auto got = DartSyntaxHighlighter::spans(source, &found);
        QTEST(found, "found");
        QTEST(got, "expected");
    }

    void formatColoursPiecesAndUnescapes() {
        const StyledCode code = Highlighter::format(QStringLiteral("a &lt; List"));
        QCOMPARE(code.text, QStringLiteral("a < List"));
        QCOMPARE(code.runs.size(), 2);
        // Offsets refer to the unescaped text, where List starts at 4. In the escaped input it
        // would be 7. The run before it is the less-than sign.
        QCOMPARE(code.runs[1].start, 4);
        QCOMPARE(code.runs[1].format.foreground().color(), QColor(0x96, 0xBE, 0x76));
        // When the scan gives up, the formatter returns no coloured runs.
        QVERIFY(DartSyntaxHighlighter().format(QStringLiteral("$")).runs.isEmpty());
    }

    void imageRewriting_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // The raw=true query is added to both addresses, the picture's and the link's around it.
        QTest::newRow("web image becomes a linked image")
            << "see ![a](https://x.org/p.png) end"
            << "see [![a](https://x.org/p.png?raw=true)](https://x.org/p.png?raw=true) end";
        // Only the image markup goes. The blanks on either side both stay, which leaves two in a
        // row.
        QTest::newRow("local image removed") << "a ![b](img/p.png) c"
                                             << "a  c";
        QTest::newRow("svg stays") << "![s](https://x.org/s.svg)"
                                   << "![s](https://x.org/s.svg)";
        // The tag turns into the same linked form with an empty alternative text, and its width
        // attribute is dropped.
        QTest::newRow("img tag") << "<img src=\"https://x.org/q.png\" width=3/>"
                                 << "[![](https://x.org/q.png?raw=true)](https://x.org/q.png?raw=true)";
        QTest::newRow("img tag without web source") << "<img src='q.png'>"
                                                    << "<img src='q.png'>";
        // A match running on to the last closing bracket of the line would fuse both images into
        // one link.
        QTest::newRow("two web images on a line link each to its own")
            << "![a](https://x.org/a.png) ![b](https://x.org/b.png)"
            << "[![a](https://x.org/a.png?raw=true)](https://x.org/a.png?raw=true) "
               "[![b](https://x.org/b.png?raw=true)](https://x.org/b.png?raw=true)";
    }
    void imageRewriting() {
        QFETCH(QString, in);
        QTEST(Markdown::rewriteImages(in), "out");
    }
};

QTEST_GUILESS_MAIN(TestDartHighlighter)
#include "tst_dart_highlighter.moc"
