// Find in a conversation: the matches and the current one over a list model whose rows change and
// whose last row streams, and their marks in a text item's document.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "ai_chat/model/growing_text.h"
#include "ai_chat/views/conversation_find.h"
#include "ai_chat/views/find_highlight.h"

namespace {
constexpr int kContent = Qt::UserRole + 1;
constexpr int kStream = Qt::UserRole + 2;

// Rows as the chat lists give them: `content`, and `stream` while the last answer streams.
std::unique_ptr<QStandardItemModel> rowsOf(const QStringList &texts) {
    auto model = std::make_unique<QStandardItemModel>();
    model->setItemRoleNames({{kContent, "content"}, {kStream, "stream"}});
    for (const QString &text : texts) {
        auto *item = new QStandardItem;
        item->setData(text, kContent);
        model->appendRow(item);
    }
    return model;
}
QString position(const ConversationFind &find) {
    return QString::number(find.current()) + u'/' + QString::number(find.count());
}
// The marked ranges of a document: (start, length, current?).
QList<std::tuple<int, int, bool>> marks(QTextDocument *document) {
    QList<std::tuple<int, int, bool>> out;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            out.append({block.position() + range.start, range.length,
                        range.format.background().color() == FindHighlight::kCurrent});
    return out;
}
}  // namespace

class TestConversationFind : public QObject {
    Q_OBJECT
private slots:
    void counts_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("count");
        QTest::newRow("chinese") << QStringList{"你好世界", "世界很大，世界很美"} << "世界" << 3;
        QTest::newRow("latin ignores case") << QStringList{"Qt qt", "QT and qT"} << "qt" << 4;
        QTest::newRow("mixed") << QStringList{"用Qt写", "用 Qt 写", "用qt写"} << "用qt写" << 2;
        QTest::newRow("matches do not overlap") << QStringList{"aaaa", "aaa"} << "aa" << 3;
        QTest::newRow("regex and markup stay literal") << QStringList{"a.*b", "<b>x</b>", "ab"} << ".*" << 1;
        QTest::newRow("nothing") << QStringList{"你好"} << "再见" << 0;
        QTest::newRow("empty query") << QStringList{"你好"} << "" << 0;
    }
    void counts() {
        QFETCH(QStringList, rows);
        QFETCH(QString, query);
        QFETCH(int, count);
        const auto model = rowsOf(rows);
        ConversationFind find;
        find.setModel(model.get());
        find.setQuery(query);
        QCOMPARE(find.count(), count);
        QCOMPARE(find.current(), count);  // a new search starts at the newest match
        QCOMPARE(find.currentStart() >= 0, count > 0);
    }

    // Next and previous walk every match in order and wrap; each move asks to be shown.
    void nextAndPrevious() {
        const auto model = rowsOf({"找 找", "无", "找"});
        ConversationFind find;
        find.setModel(model.get());
        find.setQuery(QStringLiteral("找"));
        QSignalSpy moved(&find, &ConversationFind::currentMoved);
        QCOMPARE(position(find), "3/3");
        QCOMPARE(find.currentRow(), 2);
        find.next();
        QCOMPARE(position(find), "1/3");
        QCOMPARE(std::pair(find.currentRow(), find.currentStart()), std::pair(0, 0));
        find.next();
        QCOMPARE(std::pair(find.currentRow(), find.currentStart()), std::pair(0, 2));
        find.previous();
        find.previous();
        QCOMPARE(position(find), "3/3");
        QCOMPARE(moved.size(), 4);
    }

    // Rows added or removed keep the current match where it is; removing its row moves it on.
    void rowsChange() {
        const auto model = rowsOf({"a", "b a", "a"});
        ConversationFind find;
        find.setModel(model.get());
        find.setQuery(QStringLiteral("a"));
        find.previous();  // the match in "b a"
        QCOMPARE(position(find), "2/3");
        auto *item = new QStandardItem;
        item->setData(QStringLiteral("aa"), kContent);
        model->insertRow(0, item);
        QCOMPARE(position(find), "4/5");
        QCOMPARE(find.currentRow(), 2);
        model->item(2)->setData(QStringLiteral("a b a"), kContent);  // the row edited: same place kept
        QCOMPARE(position(find), "4/6");
        model->item(0)->setData(QStringLiteral("a"), kContent);  // a row before it: counted again
        QCOMPARE(position(find), "3/5");
        model->removeRow(2);
        QCOMPARE(position(find), "3/3");
        QCOMPARE(find.currentRow(), 2);
        model->clear();
        QCOMPARE(position(find), "0/0");
        QCOMPARE(find.currentStart(), -1);
    }

    // A streaming answer: each piece searches only what it added (a match cut between two pieces
    // counts once), and the finished text counts the same.
    void streamingRow() {
        const auto model = rowsOf({"问题：找到了吗", ""});
        ConversationFind find;
        find.setModel(model.get());
        find.setQuery(QStringLiteral("找到"));
        QCOMPARE(position(find), "1/1");
        GrowingText growing;
        const QStringList pieces{"找", "到了，", "又找到", "找", "", "到"};
        for (const QString &piece : pieces) {
            growing.append(piece);
            model->item(1)->setData(QVariant::fromValue(growing), kStream);
        }
        QCOMPARE(growing.toString(), "找到了，又找到找到");
        QCOMPARE(find.count(), 4);
        QCOMPARE(position(find), "1/4");  // the current match stays while new ones arrive
        model->item(1)->setData(growing.toString(), kContent);
        model->item(1)->setData(QVariant(), kStream);
        QCOMPARE(find.count(), 4);
        // A stream that starts again (a regenerated answer) is searched from its start.
        GrowingText again;
        again.append(QStringLiteral("没有"));
        model->item(1)->setData(QVariant::fromValue(again), kStream);
        QCOMPARE(find.count(), 1);
    }

    // The marks in a text item: every match, the current one in its own colour, following the text
    // as it grows and the query as it changes.
    void highlight() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nTextEdit { textFormat: TextEdit.PlainText }", QUrl());
        std::unique_ptr<QObject> object(component.create());
        auto *edit = qobject_cast<QQuickItem *>(object.get());
        QVERIFY(edit);
        edit->setProperty("text", QStringLiteral("Find me\nfind ME, find"));
        auto *document = edit->property("textDocument").value<QQuickTextDocument *>();
        QVERIFY(document);
        FindHighlight highlight;
        highlight.setQuickDocument(document);
        highlight.setQuery(QStringLiteral("find"));
        highlight.setCurrent(8);
        using Marks = QList<std::tuple<int, int, bool>>;
        QCOMPARE(marks(document->textDocument()), (Marks{{0, 4, false}, {8, 4, true}, {17, 4, false}}));
        highlight.setCurrent(-1);
        QCOMPARE(marks(document->textDocument()), (Marks{{0, 4, false}, {8, 4, false}, {17, 4, false}}));
        edit->setProperty("text", QStringLiteral("Find me\nfind ME, find\n再 find"));
        QCOMPARE(marks(document->textDocument()).size(), 4);
        highlight.setQuery(QStringLiteral("me"));
        QCOMPARE(marks(document->textDocument()), (Marks{{5, 2, false}, {13, 2, false}}));
        highlight.setQuery(QString());
        QVERIFY(marks(document->textDocument()).isEmpty());
    }
};

QTEST_MAIN(TestConversationFind)
#include "tst_conversation_find.moc"
