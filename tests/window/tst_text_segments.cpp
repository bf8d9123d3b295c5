// A long message as settled segments plus a growing tail: where segments end, that they stay put
// while the text grows (rows only inserted, the stacked items kept), and a fresh start otherwise.
#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSet>
#include <QSignalSpy>
#include <QTextLayout>
#include <QTest>

#include "ai_chat/views/text_segments.h"

namespace {
QStringList rows(const TextSegments &s) {
    QStringList out;
    for (int i = 0; i < s.rowCount(); ++i) out << s.data(s.index(i), TextSegments::SegmentRole).toString();
    return out;
}
QString line(qsizetype n, QChar c = u'字') {
    return QString(n, c);
}
}  // namespace

class TestTextSegments : public QObject {
    Q_OBJECT
private slots:
    void boundaries_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QString>("tail");
        const QString k = line(TextSegments::kSegmentMin);
        QTest::newRow("short") << QStringLiteral("你好\n世界") << QStringList{} << QStringLiteral("你好\n世界");
        QTest::newRow("long, no newline") << k + k << QStringList{} << k + k;
        QTest::newRow("newline right at the minimum") << k + "\n尾" << QStringList{k} << QStringLiteral("尾");
        QTest::newRow("earlier newlines stay inside")
            << "a\nb\n" + k + "\nc" << QStringList{"a\nb\n" + k} << QStringLiteral("c");
        QTest::newRow("ends with the newline") << k + "\n" << QStringList{k} << QString();
        QTest::newRow("blank line after a segment")
            << k + "\n\n" + k + "x\nz" << QStringList{k, "\n" + k + "x"} << QStringLiteral("z");
    }
    void boundaries() {
        QFETCH(QString, text);
        TextSegments s;
        QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::QtTest);
        s.setText(text);
        QFETCH(QStringList, segments);
        QFETCH(QString, tail);
        QCOMPARE(rows(s), segments);
        QCOMPARE(s.tail(), tail);
    }

    // Streamed a character at a time, the rows are only ever appended, each once, and end up as
    // when the whole text is given at once; the stacked items made for them are never remade.
    void growingTextOnlyAppends() {
        QString text;
        for (int i = 0; i < 7; ++i) text += line(300 + i * 200, QChar(u'a' + i)) + "\n" + line(i * 3) + "\n";
        TextSegments whole;
        whole.setText(text);
        QVERIFY(whole.rowCount() >= 3);

        TextSegments s;
        QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nItem { property alias model: rep.model\n"
            "  Repeater { id: rep; objectName: \"rep\"; Text { required property string segment; text: segment } } }",
            QUrl());
        std::unique_ptr<QObject> root(component.createWithInitialProperties({{"model", QVariant::fromValue(&s)}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *repeater = root->findChild<QQuickItem *>("rep");

        QSignalSpy reset(&s, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&s, &QAbstractItemModel::dataChanged);
        QList<QQuickItem *> made;
        for (qsizetype n = 1; n <= text.size(); ++n) {
            s.setText(text.left(n));
            for (int i = 0; i < made.size(); ++i) {
                QQuickItem *item = nullptr;
                QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
                QCOMPARE(item, made.at(i));
            }
            while (made.size() < s.rowCount()) {
                QQuickItem *item = nullptr;
                QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem *, item),
                                          Q_ARG(int, int(made.size())));
                QVERIFY(item);
                made << item;
            }
        }
        QCOMPARE(reset.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(rows(s), rows(whole));
        QCOMPARE(s.tail(), whole.tail());
        QCOMPARE((rows(s) << s.tail()).join(u'\n'), text);  // nothing lost or doubled at the cuts
    }

    // One paragraph streamed without a line break: it is cut only where its lines wrap anyway (so
    // the stacked items show the same lines), the tail stays short, rows are only appended, and
    // another width cuts again at the lines of that width.
    void openParagraphCutAtWrappedLines() {
        QFont font;
        font.setPixelSize(14);
        QString text;
        for (int i = 0; text.size() < 20000; ++i) text += QStringLiteral("第%1句话，a quick brown fox; ").arg(i);
        const auto lineStarts = [&](qreal width) {
            QTextLayout layout(text, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            QSet<qsizetype> starts;
            for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                l.setLineWidth(width);
                starts.insert(l.textStart());
            }
            layout.endLayout();
            return starts;
        };
        const auto verifyCuts = [&](const TextSegments &s, qreal width) {
            const QSet<qsizetype> starts = lineStarts(width);
            qsizetype at = 0;
            for (const QString &row : rows(s)) {
                at += row.size();
                QVERIFY2(starts.contains(at), qPrintable(QString::number(at)));
            }
            QCOMPARE(rows(s).join(QString()) + s.tail(), s.text());
        };

        TextSegments s;
        QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::QtTest);
        s.setFont(font);
        s.setLayoutWidth(300);
        QSignalSpy reset(&s, &QAbstractItemModel::modelReset);
        qsizetype longestTail = 0;
        for (qsizetype n = 7; n <= text.size(); n += 7) {
            s.setText(text.left(n));
            longestTail = std::max(longestTail, s.tail().size());
        }
        s.setText(text);
        QCOMPARE(reset.count(), 0);
        QVERIFY(s.rowCount() > 10);
        QVERIFY2(longestTail <= TextSegments::kSegmentMin + 100, qPrintable(QString::number(longestTail)));
        verifyCuts(s, 300);

        s.setLayoutWidth(450);
        QCOMPARE(reset.count(), 1);
        verifyCuts(s, 450);
    }

    // An answer streamed as copies of its growing text, handed through a QML property as a chat row
    // hands it: the same rows and tail as the whole text, only appended; `text` waits meanwhile
    // and shows again once the stream is cleared; a text that is not a continuation starts over.
    void streamedCopiesShowTheirText() {
        qmlRegisterType<TextSegments>("XingyuTest", 1, 0, "TextSegments");
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import XingyuTest\nTextSegments { property var source; stream: source; layoutWidth: 300 }",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto &s = *qobject_cast<TextSegments *>(root.get());
        QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::QtTest);
        s.setText(QStringLiteral("等待中"));

        QString text;
        for (int i = 0; i < 6; ++i) text += line(500 + i * 300, QChar(u'a' + i)) + "\n";
        for (int i = 0; text.size() < 12000; ++i) text += QStringLiteral("第%1句话，a quick brown fox; ").arg(i);
        QSignalSpy reset(&s, &QAbstractItemModel::modelReset);
        // The same text given whole at each step, as a row without a stream is.
        TextSegments given;
        given.setLayoutWidth(300);
        GrowingText grown;
        for (qsizetype n = 0; n < text.size(); n += 9) {
            const qsizetype end = std::min<qsizetype>(n + 9, text.size());
            grown.append(QStringView(text).sliced(n, end - n));
            root->setProperty("source", QVariant::fromValue(grown));
            given.setText(text.left(end));
            if (n == 900) s.setText(QStringLiteral("旧的内容"));
        }
        QCOMPARE(reset.count(), 0);
        QVERIFY2(given.rowCount() >= 6, qPrintable(QString::number(given.rowCount())));
        QCOMPARE(rows(s), rows(given));
        QCOMPARE(s.tail(), given.tail());

        GrowingText other;
        other.append(u"另一个回答");
        root->setProperty("source", QVariant::fromValue(other));
        QCOMPARE(reset.count(), 1);
        QCOMPARE(rows(s), QStringList());
        QCOMPARE(s.tail(), QStringLiteral("另一个回答"));

        root->setProperty("source", QVariant());
        QCOMPARE(s.tail(), QStringLiteral("旧的内容"));
        QVERIFY(!s.stream().isValid());
    }

    // A row's height before any item is made for it is the height a text item gives its text at
    // that font and width (so rows far away take their place without the list jumping later).
    void heightsMatchTheTextItems_data() {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<qreal>("width");
        QTest::newRow("one wrapped paragraph")
            << QString(QStringLiteral("流式回答的一段文字，含 ASCII words。")).repeated(50) << qreal(300);
        QTest::newRow("short lines and blank ones")
            << (QStringLiteral("第一行\n\n第三行 words\n") + line(TextSegments::kSegmentMin)) << qreal(450);
        QTest::newRow("a word longer than the width") << QString(2000, u'x') << qreal(200);
    }
    void heightsMatchTheTextItems() {
        QFETCH(QString, segment);
        QFETCH(qreal, width);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nTextEdit { wrapMode: TextEdit.Wrap; textFormat: TextEdit.PlainText; "
            "font.pixelSize: 14 }",
            QUrl());
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        item->setProperty("width", width);
        item->setProperty("text", segment);
        TextSegments s;
        s.setFont(item->property("font").value<QFont>());
        s.setLayoutWidth(width);
        s.setText(segment + "\n尾");
        QCOMPARE(s.rowCount(), 1);
        QCOMPARE(s.segmentText(0), segment);
        const qreal estimated = s.data(s.index(0), TextSegments::SegmentHeightRole).toReal();
        QVERIFY2(
            qAbs(estimated - item->property("implicitHeight").toReal()) <= 1,
            qPrintable(QStringLiteral("%1 against %2").arg(estimated).arg(item->property("implicitHeight").toReal())));
    }

    // The rows that meet the view are near; a move of the view or a row's new height tells only the
    // rows whose nearness changed; without a view every row is near.
    void rowsNearTheView() {
        QString text;
        for (int i = 0; i < 20; ++i) text += line(TextSegments::kSegmentMin + i) + "\n";
        TextSegments s;
        QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QFont font;
        font.setPixelSize(14);
        s.setFont(font);
        s.setLayoutWidth(300);
        s.setText(text);
        QCOMPARE(s.rowCount(), 20);
        const auto near = [&] {
            QList<int> out;
            for (int i = 0; i < s.rowCount(); ++i)
                if (s.data(s.index(i), TextSegments::NearRole).toBool()) out << i;
            return out;
        };
        const auto top = [&](int row) {
            qreal y = 0;
            for (int i = 0; i < row; ++i) y += s.data(s.index(i), TextSegments::SegmentHeightRole).toReal();
            return y;
        };
        QCOMPARE(near().size(), 20);
        QVERIFY(top(1) > 100);

        QList<int> told;
        connect(&s, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                    if (roles.contains(TextSegments::NearRole))
                        for (int i = from.row(); i <= to.row(); ++i) told << i;
                });
        s.setViewTop(top(5) + 1);
        s.setViewBottom(top(8) + 1);
        QCOMPARE(near(), (QList<int>{5, 6, 7, 8}));
        QCOMPARE(told.size(), 16);
        told.clear();
        s.setViewTop(top(6) + 1);
        s.setViewBottom(top(9) + 1);
        QCOMPARE(near(), (QList<int>{6, 7, 8, 9}));
        QCOMPARE(told, (QList<int>{5, 9}));
        told.clear();
        // Row 0 grows by two rows' height: the view now meets what was two rows before.
        s.setMeasuredHeight(0, top(3));
        QCOMPARE(near(), (QList<int>{4, 5, 6, 7}));
        QCOMPARE(told, (QList<int>{4, 5, 8, 9}));
        // A view above the first row meets none.
        s.setViewTop(-500);
        s.setViewBottom(-100);
        QCOMPARE(near(), QList<int>());
    }

    // Another text (a reused row, an edit of the settled part, a shorter text) starts over.
    void otherTextStartsOver() {
        const QString k = line(TextSegments::kSegmentMin);
        for (const QString &next : {QStringLiteral("短"), k, QString("x" + k + "\n尾巴")}) {
            TextSegments s;
            QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::QtTest);
            s.setText(k + "\n尾");
            QSignalSpy reset(&s, &QAbstractItemModel::modelReset);
            s.setText(next);
            QCOMPARE(reset.count(), 1);
            TextSegments fresh;
            fresh.setText(next);
            QCOMPARE(rows(s), rows(fresh));
            QCOMPARE(s.tail(), fresh.tail());
        }
    }
};

QTEST_MAIN(TestTextSegments)
#include "tst_text_segments.moc"
