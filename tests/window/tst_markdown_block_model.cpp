// The Markdown view's rows: code rows change in place when the highlight worker answers, the
// agreement style colours them at once, and the model keeps Qt's model rules throughout. Mermaid
// blocks draw in the real web engine, offscreen.
#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "components/diagram/diagram_service.h"
#include "components/views/app_image_provider.h"
#include "components/views/markdown_block_model.h"
#include "components/views/mermaid_renderer.h"
#include "support/web_engine_test.h"

namespace {

bool inked(const QImage &picture) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) > 0) return true;
    return false;
}

}  // namespace

class TestMarkdownBlockModel : public QObject {
    Q_OBJECT
    static QString role(const MarkdownBlockModel &m, int row, MarkdownBlockModel::Role r) {
        return m.data(m.index(row), r).toString();
    }

private slots:
    void codeRowsTakeTheirColoursInPlace() {
        MarkdownBlockModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        // Row 0 is the text, row 1 the sql fence and row 2 a fence in an unknown language, the
        // control that must stay uncoloured.
        model.setMarkdown(QStringLiteral("text\n\n```sql\nSELECT 1;\n```\n\n```nope\nSELECT 1;\n```"));
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(role(model, 1, MarkdownBlockModel::KindRole), QStringLiteral("code"));
        QVERIFY(!role(model, 1, MarkdownBlockModel::CodeHtmlRole).contains(QStringLiteral("color:")));
        // Both spies were attached before setMarkdown, so no early change is missed; the wait ends
        // at the first one.
        QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), 20000);
        QCOMPARE(changes.first().at(0).toModelIndex().row(), 1);  // only the sql row changes
        QVERIFY(role(model, 1, MarkdownBlockModel::CodeHtmlRole).contains(QStringLiteral("color:#a626a4")));
        QVERIFY(!role(model, 2, MarkdownBlockModel::CodeHtmlRole).contains(QStringLiteral("color:")));
        QCOMPARE(resets.size(), 1);

        // Shown again: straight from the cache, no new answer needed.
        MarkdownBlockModel again;
        again.setMarkdown(model.markdown());
        QVERIFY(role(again, 1, MarkdownBlockModel::CodeHtmlRole).contains(QStringLiteral("color:#a626a4")));
    }

    // A growing text: each piece builds only the rows of its open block, the rows before never
    // change, an open fence stays plain until it closes, and the end equals a fresh model.
    void growingTextBuildsOnlyItsOpenBlock() {
        struct Streamed : MarkdownBlockModel {
            using MarkdownBlockModel::appendMarkdown;
            using MarkdownBlockModel::setStreaming;
        } model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QString text;
        for (int i = 0; i < 40; ++i) text += QStringLiteral("## 第%1节\n\n一段**文字**，\n还在这一段。\n\n").arg(i);
        text += QStringLiteral("```python\nprint('你好')\nx = 1\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n");
        model.setStreaming(true);
        QString shown;
        int piecesWithCode = 0;
        for (qsizetype at = 0; at < text.size(); at += 4) {
            const QStringView piece = QStringView(text).mid(at, 4);
            const int builtBefore = model.rowsBuilt();
            const int rowsBefore = model.rowCount();
            changes.clear();
            model.appendMarkdown(piece);
            shown += piece;
            QVERIFY2(model.rowsBuilt() - builtBefore <= 2, qPrintable(shown.right(40)));
            for (const QList<QVariant> &change : std::as_const(changes))
                QVERIFY(change.at(0).toModelIndex().row() >= rowsBefore - 2);
            const int last = model.rowCount() - 1;
            if (last >= 0 && role(model, last, MarkdownBlockModel::KindRole) == u"code" && shown.count(u'`') == 3) {
                ++piecesWithCode;  // the fence is open: plain, and no highlight asked for
                QVERIFY(!role(model, last, MarkdownBlockModel::CodeHtmlRole).contains(QStringLiteral("color:")));
            }
        }
        QVERIFY(piecesWithCode > 3);
        model.setStreaming(false);
        QCOMPARE(resets.size(), 0);
        MarkdownBlockModel fresh;
        fresh.setMarkdown(text);
        QCOMPARE(model.rowCount(), fresh.rowCount());
        QCOMPARE(model.rowCount(), 40 * 2 + 2);
        for (int r = 0; r < fresh.rowCount(); ++r)
            for (auto which :
                 {MarkdownBlockModel::KindRole, MarkdownBlockModel::HtmlRole, MarkdownBlockModel::CodeRole})
                QCOMPARE(role(model, r, which), role(fresh, r, which));
        // The closed fence is highlighted.
        QTRY_VERIFY_WITH_TIMEOUT(role(model, 80, MarkdownBlockModel::CodeHtmlRole).contains(QStringLiteral("color:")),
                                 20000);
    }

    // A block that grows past the open limit while streaming is no longer parsed per piece (the
    // view streams it plain); at the end it is parsed once and equals a fresh model.
    void anOversizedOpenBlockWaitsForTheEnd() {
        struct Streamed : MarkdownBlockModel {
            using MarkdownBlockModel::appendMarkdown;
            using MarkdownBlockModel::setStreaming;
        } model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy oversized(&model, &MarkdownBlockModel::oversizedChanged);
        model.setStreaming(true);
        model.appendMarkdown(u"# 开头\n\n");
        QString line;
        while (line.size() < MarkdownBlockModel::kMaxOpenChars * 2) line += QStringLiteral("很长的一行没有换行，");
        for (qsizetype at = 0; at < line.size(); at += 64) model.appendMarkdown(QStringView(line).mid(at, 64));
        QVERIFY(model.oversized());
        QCOMPARE(oversized.size(), 1);
        QVERIFY(model.data(model.index(model.rowCount() - 1), MarkdownBlockModel::HtmlRole).toString().size() <=
                MarkdownBlockModel::kMaxOpenChars);
        model.setStreaming(false);
        QVERIFY(!model.oversized());
        MarkdownBlockModel fresh;
        fresh.setMarkdown(QStringLiteral("# 开头\n\n") + line);
        QCOMPARE(model.rowCount(), fresh.rowCount());
        QCOMPARE(model.data(model.index(1), MarkdownBlockModel::HtmlRole),
                 fresh.data(fresh.index(1), MarkdownBlockModel::HtmlRole));
    }

    // Hostile answers: deep nesting, a very wide table, script and HTML — shown as text, bounded.
    void hostileMarkdownStaysText_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("absent");
        QTest::newRow("10 000 nested list levels")
            << QString(QStringLiteral("- ")).repeated(10000) + u'x' << QStringLiteral("<ul");
        QTest::newRow("script") << QStringLiteral("<script>alert(1)</script>\n\n<img src=x onerror=alert(1)>")
                                << QStringLiteral("<script");
        QString wide = QStringLiteral("|") + QStringLiteral(" a |").repeated(5000) + QStringLiteral("\n|") +
                       QStringLiteral("---|").repeated(5000);
        QTest::newRow("5 000 columns") << wide << QStringLiteral("<script");
        QTest::newRow("unbalanced fences and dollars")
            << QStringLiteral("```js\n$x = `a\n$$\n~~~") << QStringLiteral("<script");
    }
    void hostileMarkdownStaysText() {
        QFETCH(QString, markdown);
        QFETCH(QString, absent);
        MarkdownBlockModel model;
        model.setMarkdown(markdown);
        QVERIFY(model.rowCount() > 0);
        for (int r = 0; r < model.rowCount(); ++r)
            QVERIFY(!model.data(model.index(r), MarkdownBlockModel::HtmlRole).toString().contains(absent));
    }

    // Formulas: their TeX in the code style until MathJax answers, then a picture the image
    // provider draws; one that does not parse keeps its TeX; currency stays text.
    void formulasTurnIntoPictures() {
        MarkdownBlockModel model;
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setMarkdown(QStringLiteral(
            "速度 $v = \\frac{s}{t}$，价格 $5 和 $10。\n\n$$\\text{面积} = \\pi r^2$$\n\n坏的 $\\frac{a$ 公式"));
        QCOMPARE(model.rowCount(), 3);
        QVERIFY(role(model, 0, MarkdownBlockModel::HtmlRole).contains(QStringLiteral("$v = \\frac{s}{t}$</code>")));
        QTRY_VERIFY_WITH_TIMEOUT(
            role(model, 0, MarkdownBlockModel::HtmlRole).contains(QStringLiteral("image://xy/math/")), 20000);
        QVERIFY(role(model, 0, MarkdownBlockModel::HtmlRole).contains(QStringLiteral("$5 和 $10")));
        QTRY_VERIFY(role(model, 1, MarkdownBlockModel::HtmlRole).contains(QStringLiteral("align=\"center\"")));
        QTRY_VERIFY(changes.size() >= 3);
        QVERIFY(role(model, 2, MarkdownBlockModel::HtmlRole).contains(QStringLiteral("<code")));
        QVERIFY(!role(model, 2, MarkdownBlockModel::HtmlRole).contains(QStringLiteral("image://")));

        const QString html = role(model, 1, MarkdownBlockModel::HtmlRole);
        const qsizetype at = html.indexOf(QStringLiteral("image://xy/math/")) + 16;
        const QString id = html.mid(at, html.indexOf(u'"', at) - at);
        AppImageProvider provider;
        QSize size;
        const QImage picture = provider.requestImage(QStringLiteral("math/") + id, &size, {});
        QVERIFY(!picture.isNull() && size.width() > size.height());
        // Something is drawn: not every pixel is transparent.
        bool inked = false;
        for (int y = 0; y < picture.height() && !inked; ++y)
            for (int x = 0; x < picture.width() && !inked; ++x) inked = qAlpha(picture.pixel(x, y)) > 0;
        QVERIFY(inked);
    }

    // A mermaid block is its code until the web engine has drawn it, then a picture with ink whose
    // Chinese labels are drawn too; one that does not parse stays its code. Drawn diagrams are
    // kept by their source, in memory and on disk, and a later one is much quicker.
    void diagramsTurnIntoPictures() {
        MermaidRenderer renderer;
        QTemporaryDir cache;
        DiagramService::instance()->setRenderer(&renderer);
        DiagramService::instance()->setCacheDir(cache.path());
        const auto restore = qScopeGuard([] {
            DiagramService::instance()->setRenderer(nullptr);
            DiagramService::instance()->setCacheDir({});
        });
        const QString good = QStringLiteral("graph TD\n  A[开始] --> B{是否通过}\n  B -->|是| C[结束]");
        const QString bad = QStringLiteral("graph TD\n  A -->\n  }}} ((");
        MarkdownBlockModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QElapsedTimer cold;
        cold.start();
        model.setMarkdown(QStringLiteral("图：\n\n```mermaid\n") + good + QStringLiteral("\n```\n\n```mermaid\n") +
                          bad + QStringLiteral("\n```"));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(role(model, 1, MarkdownBlockModel::KindRole), QStringLiteral("code"));
        QVERIFY(role(model, 1, MarkdownBlockModel::DiagramRole).isEmpty());
        // Waited for by signal, not by polling, so the times printed are the engine's.
        QSignalSpy answered(DiagramService::instance(), &DiagramService::rendered);
        while (role(model, 1, MarkdownBlockModel::DiagramRole).isEmpty()) QVERIFY(answered.wait(90000));
        qInfo("first diagram (engine cold): %lld ms", cold.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(DiagramService::instance()->lookup(bad).done, 30000);
        QVERIFY(role(model, 2, MarkdownBlockModel::DiagramRole).isEmpty());
        QCOMPARE(role(model, 2, MarkdownBlockModel::CodeRole), bad);
        QVERIFY(model.data(model.index(1), MarkdownBlockModel::DiagramWidthRole).toInt() > 50);

        const QString id =
            role(model, 1, MarkdownBlockModel::DiagramRole).mid(QStringLiteral("image://xy/diagram/").size());
        const QByteArray png = DiagramService::instance()->picture(id);
        AppImageProvider provider;
        QSize size;
        const QImage picture = provider.requestImage(QStringLiteral("diagram/") + id, &size, {});
        QVERIFY(!picture.isNull() && inked(picture));
        QCOMPARE(size / 2, QSize(model.data(model.index(1), MarkdownBlockModel::DiagramWidthRole).toInt(),
                                 model.data(model.index(1), MarkdownBlockModel::DiagramHeightRole).toInt()));
        QCOMPARE(provider.requestImage(QStringLiteral("diagram/") + id, &size, QSize(40, 80)).height(), 160);

        QElapsedTimer warm;
        warm.start();
        MarkdownBlockModel later;
        later.setMarkdown(
            QStringLiteral("```mermaid\nsequenceDiagram\n  用户->>星屿: 提问\n  星屿-->>用户: 回答\n```"));
        while (role(later, 0, MarkdownBlockModel::DiagramRole).isEmpty()) QVERIFY(answered.wait(30000));
        qInfo("a later diagram (engine warm): %lld ms", warm.elapsed());

        // Chinese labels draw: a box labelled in Chinese has far more dark ink than the same box
        // with ideographic spaces of the same width.
        auto drawn = [](const QString &label) {
            const QString source = QStringLiteral("graph LR\n  A[%1]").arg(label);
            DiagramService::instance()->request(source);
            if (!QTest::qWaitFor([&] { return DiagramService::instance()->lookup(source).done; }, 30000))
                return QImage();
            return QImage::fromData(DiagramService::instance()->picture(DiagramService::idFor(source)), "png");
        };
        auto dark = [](const QImage &image) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 200 && qGray(image.pixel(x, y)) < 110) ++n;
            return n;
        };
        const QImage labelled = drawn(QStringLiteral("中文标签"));
        const QImage blank = drawn(QStringLiteral("　　　　"));
        QVERIFY(!labelled.isNull() && !blank.isNull());
        QVERIFY2(dark(labelled) > dark(blank) + 100,
                 qPrintable(QStringLiteral("%1 %2").arg(dark(labelled)).arg(dark(blank))));

        // Shown again, and after a restart (a new service over the same folder, no engine): at once.
        MarkdownBlockModel again;
        again.setMarkdown(QStringLiteral("```mermaid\n") + good + QStringLiteral("\n```"));
        QCOMPARE(role(again, 0, MarkdownBlockModel::DiagramRole), role(model, 1, MarkdownBlockModel::DiagramRole));
        DiagramService restarted;
        restarted.setCacheDir(cache.path());
        QVERIFY(restarted.lookup(good).ok);
        QCOMPARE(restarted.picture(id), png);
        // Without an engine a new diagram fails at once: its source shows.
        restarted.request(QStringLiteral("graph LR\n  X --> Y\n"));
        QVERIFY(restarted.lookup(QStringLiteral("graph LR\n  X --> Y\n")).done);
        QVERIFY(!restarted.lookup(QStringLiteral("graph LR\n  X --> Y\n")).ok);
    }

    // While its fence is open a streamed mermaid block is code and nothing is drawn; closed, it draws.
    void aStreamedDiagramDrawsOnceItsFenceCloses() {
        struct Streamed : MarkdownBlockModel {
            using MarkdownBlockModel::appendMarkdown;
            using MarkdownBlockModel::setStreaming;
        } model;
        const QString code = QStringLiteral("flowchart LR\n  输入 --> 处理 --> 输出");
        const QString text = QStringLiteral("流程：\n\n```mermaid\n") + code + QStringLiteral("\n```\n\n完。");
        const qsizetype close = text.lastIndexOf(QStringLiteral("```"));
        // No engine yet: a diagram asked for would fail at once, so nothing asked shows as not done.
        model.setStreaming(true);
        for (qsizetype at = 0; at < close; at += 3) {
            model.appendMarkdown(QStringView(text).mid(at, std::min<qsizetype>(3, close - at)));
            QVERIFY(!DiagramService::instance()
                         ->lookup(role(model, model.rowCount() - 1, MarkdownBlockModel::CodeRole))
                         .done);
        }
        QCOMPARE(role(model, 1, MarkdownBlockModel::KindRole), QStringLiteral("code"));
        QCOMPARE(role(model, 1, MarkdownBlockModel::CodeRole), code);

        MermaidRenderer renderer;
        DiagramService::instance()->setRenderer(&renderer);
        const auto restore = qScopeGuard([] { DiagramService::instance()->setRenderer(nullptr); });
        model.appendMarkdown(QStringView(text).mid(close));
        QTRY_VERIFY_WITH_TIMEOUT(!role(model, 1, MarkdownBlockModel::DiagramRole).isEmpty(), 90000);
        model.setStreaming(false);
        QCOMPARE(model.rowCount(), 3);
        QVERIFY(!role(model, 1, MarkdownBlockModel::DiagramRole).isEmpty());
    }

    void agreementStyleColoursAtOnceAndKeepsInlineCode() {
        MarkdownBlockModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setCodeStyle(QStringLiteral("dart"));
        // The fence names no language, yet its row must be coloured; the inline code must not
        // split the first line, hence two rows.
        model.setMarkdown(QStringLiteral("use `x` here\n\n```\nfinal kMax = 1;\n```"));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(role(model, 0, MarkdownBlockModel::KindRole), QStringLiteral("paragraph"));
        QVERIFY(role(model, 1, MarkdownBlockModel::CodeHtmlRole).contains(QStringLiteral("color:#e47df6")));
        QCOMPARE(model.codeBackground(), QColor(0x28, 0x2C, 0x34));
    }
};

int main(int argc, char *argv[]) {
    webEngineTestSetUp();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestMarkdownBlockModel test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_markdown_block_model.moc"
