#include <QTest>

#include "components/math/math_engine.h"
#include "components/math/math_text.h"

// Formulas found in an answer (and what stays text), and MathJax drawing them.

namespace {
// The text with markers shown as [n], and the formulas' TeX.
QString shown(const MathText::Extracted &e) {
    QString out = e.text;
    out.replace(QChar(MathText::kOpen), u'[').replace(QChar(MathText::kClose), u']');
    for (const Formula &f : e.formulas)
        out += (f.display ? QStringLiteral(" D{") : QStringLiteral(" I{")) + f.tex + u'}';
    return out;
}
}  // namespace

class TestMathText : public QObject {
    Q_OBJECT
private slots:
    void extract_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("inline dollars") << "面积 $\\pi r^2$ 平方米"
                                        << "面积 [0] 平方米 I{\\pi r^2}";
        QTest::newRow("display dollars over lines") << "$$\na+b\n$$"
                                                    << "[0] D{a+b}";
        QTest::newRow("brackets") << "\\(x\\) and \\[y\\]"
                                  << "[0] and [1] I{x} D{y}";
        QTest::newRow("currency stays text") << "It costs $5 and $10."
                                             << "It costs $5 and $10.";
        QTest::newRow("space after the opening") << "a $ b$ c"
                                                 << "a $ b$ c";
        QTest::newRow("escaped dollar") << "\\$x$ y"
                                        << "\\$x$ y";
        QTest::newRow("code span") << "`$x$` and $y$"
                                   << "`$x$` and [0] I{y}";
        QTest::newRow("fence") << "```\n$x$\n```\n$y$"
                               << "```\n$x$\n```\n[0] I{y}";
        QTest::newRow("no blank line inside") << "$$a\n\nb$$"
                                              << "$$a\n\nb$$";
        QTest::newRow("inline stays in its line") << "$a\nb$"
                                                  << "$a\nb$";
        QTest::newRow("chinese text") << "$\\text{速度} = v$"
                                      << "[0] I{\\text{速度} = v}";
        QTest::newRow("unbalanced") << "$$ x"
                                    << "$$ x";
    }
    void extract() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        const MathText::Extracted e = MathText::extract(in);
        QCOMPARE(shown(e), out);
        QCOMPARE(MathText::restore(e.text, e.formulas), in);
        // Offsets after a marker map back to the text as written.
        if (!e.formulas.isEmpty()) {
            const qsizetype after =
                e.markerAt.last() + e.text.indexOf(QChar(MathText::kClose), e.markerAt.last()) - e.markerAt.last() + 1;
            QCOMPARE(in.mid(e.writtenOffset(after)), e.text.mid(after));
        }
    }

    // MathJax in the app's engine: a formula becomes an SVG with its glyphs; one that does not
    // parse gives nothing (the view then shows its TeX), never MathJax's error box.
    void engineDrawsOrRefuses() {
        MathEngine engine;
        QVERIFY(engine.isReady());
        const QString svg = engine.texToSvg(QStringLiteral("\\frac{a}{b} + \\text{中文}"), true);
        QVERIFY2(svg.startsWith(QStringLiteral("<svg")) && svg.contains(QStringLiteral("viewBox")),
                 qPrintable(svg.left(80)));
        QVERIFY(svg.contains(QStringLiteral("中")));
        QVERIFY(engine.texToSvg(QStringLiteral("\\frac{a"), false).isNull());
        QVERIFY(engine.texToSvg(QStringLiteral("\\undefinedcommand{x}"), false).isNull());
    }
};

QTEST_GUILESS_MAIN(TestMathText)
#include "tst_math_text.moc"
