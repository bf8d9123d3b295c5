// The Markdown view's rows: code rows change in place when the highlight worker answers, the
// agreement style colours them at once, and the model keeps Qt's model rules throughout.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "components/views/markdown_block_model.h"

// Each test fills a fresh model through setMarkdown and reads the rows back as strings by role,
// while a QAbstractItemModelTester attached before the text is set fails the test on a broken
// model rule. Signal spies tell a reset from an in-place change. The first test waits for colours
// that arrive later; the second sets a code style before the text and expects them without
// waiting.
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

QTEST_MAIN(TestMarkdownBlockModel)
#include "tst_markdown_block_model.moc"
