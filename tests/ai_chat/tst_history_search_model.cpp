// The history page's search model over a real store: the snippet around the match, escaped and
// marked; the first page of results and the next ones as the list asks for more; the working
// session named as the chat page names it.
#include <QtTest>

#include <QTemporaryDir>

#include "ai_chat/views/history_search_model.h"
#include "app/storage/db/local_db.h"
#include "support/coro_test.h"
#include "support/process_services.h"
#include "support/test_services.h"

// Checks the search model at two levels: its static snippet function on plain strings, then a
// whole model reading a temporary database. The paging test opens the store and inserts its
// sessions and messages before the model gets a query. Each query loads a first page at once, and
// further fetches append to it until canFetchMore turns false. The rows run from the newest
// message to the oldest, which is what lets the test predict the content of a row from its number.
class TstHistorySearchModel : public QObject {
    Q_OBJECT
private slots:
    void snippetEscapesAndMarksTheMatch_data();
    void snippetEscapesAndMarksTheMatch();
    void resultsComeAPageAtATime();
};

void TstHistorySearchModel::snippetEscapesAndMarksTheMatch_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("html");
    QTest::newRow("markup is text") << QStringLiteral("<img src=x onerror=alert(1)> 你好</script>")  // 24 before
                                    << QStringLiteral("你好")
                                    << QStringLiteral("…src=x onerror=alert(1)&gt; <mark>你好</mark>&lt;/script&gt;");
    // Escaping comes after the match is located, so a query with markup in it is compared with the
    // raw text.
    QTest::newRow("match holds markup") << QStringLiteral("a<b&\"c") << QStringLiteral("<b&\"")
                                        << QStringLiteral("a<mark>&lt;b&amp;&quot;</mark>c");
    QTest::newRow("case as written") << QStringLiteral("Hello World") << QStringLiteral("world")
                                     << QStringLiteral("Hello <mark>World</mark>");
    // A newline or tab becomes a single space, which keeps the snippet on one line.
    QTest::newRow("one line") << QStringLiteral("第一行\n第二行\t完") << QStringLiteral("二")
                              << QStringLiteral("第一行 第<mark>二</mark>行 完");
    // The window is 24 before the match and 64 after it: 16 of the 40 leading and 36 of the 100
    // trailing characters give way to an ellipsis.
    QTest::newRow("far into a long text")
        << QString(40, QChar(u'前')) + QStringLiteral("目标") + QString(100, QChar(u'后')) << QStringLiteral("目标")
        << QStringLiteral("…") + QString(24, QChar(u'前')) + QStringLiteral("<mark>目标</mark>") +
               QString(64, QChar(u'后')) + QStringLiteral("…");
    // The window counts UTF-16 units. The emoji takes two, so 22 of the 23 x's fit in the 24
    // before the match.
    QTest::newRow("no pair cut in two") << QString(23, QChar(u'x')) + QStringLiteral("😀abc") << QStringLiteral("abc")
                                        << QStringLiteral("…") + QString(22, QChar(u'x')) +
                                               QStringLiteral("😀<mark>abc</mark>");
    // Without a match the escaped text comes back with no mark.
    QTest::newRow("text no longer holding it")
        << QStringLiteral("<b>别的</b>") << QStringLiteral("原来") << QStringLiteral("&lt;b&gt;别的&lt;/b&gt;");
}

void TstHistorySearchModel::snippetEscapesAndMarksTheMatch() {
    QFETCH(QString, content);
    QFETCH(QString, query);
    QFETCH(QString, html);
    QCOMPARE(HistorySearchModel::snippet(content, query), html);
}

void TstHistorySearchModel::resultsComeAPageAtATime() {
    QTemporaryDir dir;
    TestServices services;
    waitForRethrow(testLocalDb().open(dir.filePath(QStringLiteral("h.db"))));
    SessionDao &sessions = testLocalDb().sessionDao();
    waitForRethrow(sessions.insert(SessionPo{1, QStringLiteral("读书笔记"), QString(), 1000}));
    waitForRethrow(sessions.insert(SessionPo{2, QStringLiteral("临时会话"), QString(), 2000}));
    // Messages 0 to 99 go to session 1 and 100 to 119 to session 2, with rising times, so session
    // 2 fills the first 20 rows.
    for (int i = 0; i < 120; ++i)
        waitForRethrow(testLocalDb().messageDao().insert(
            MessagePo::i({.content = QStringLiteral("第%1页 <笔记>").arg(i), .sessionId = i < 100 ? 1 : 2}, 5000 + i)));

    HistorySearchModel model(services.services());
    QSignalSpy counts(&model, &HistorySearchModel::countChanged);
    model.setQuery(QStringLiteral("<笔记>"));
    QCOMPARE(model.rowCount(), 50);
    // Complete already holds here, although 70 rows are still to be fetched.
    QVERIFY(model.complete());
    const QModelIndex first = model.index(0);
    // Session 2 shows the working title in place of its stored one.
    QCOMPARE(first.data(HistorySearchModel::TitleRole).toString(), HistorySearchModel::kWorkingTitle);
    QCOMPARE(first.data(HistorySearchModel::WorkingRole).toBool(), true);
    QCOMPARE(first.data(HistorySearchModel::SnippetRole).toString(),
             QStringLiteral("第119页 <mark>&lt;笔记&gt;</mark>"));
    // Row 0 is message 119, hence the time 5000 + 119.
    QCOMPARE(first.data(HistorySearchModel::DateRole).toString(),
             QDateTime::fromMSecsSinceEpoch(5119).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    // Rows 0 to 19 are messages 119 to 100, so row 20 is message 99, the first from session 1.
    QCOMPARE(model.index(20).data(HistorySearchModel::TitleRole).toString(), QStringLiteral("读书笔记"));

    QVERIFY(model.canFetchMore({}));
    model.fetchMore({});
    QCOMPARE(model.rowCount(), 100);
    model.fetchMore({});
    QCOMPARE(model.rowCount(), 120);
    QVERIFY(!model.canFetchMore({}));
    QCOMPARE(model.index(119).data(HistorySearchModel::SnippetRole).toString(),
             QStringLiteral("第0页 <mark>&lt;笔记&gt;</mark>"));

    // A result of the working session asks the chat page to show it.
    QSignalSpy shown(&model, &HistorySearchModel::chatMessageRequested);
    model.showInChat(0);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().at(0).toLongLong(), first.data(HistorySearchModel::MessageIdRole).toLongLong());

    // The leading character matters: without it 17, 27 and others would match too.
    model.setQuery(QStringLiteral("第7页"));
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(!model.canFetchMore({}));
    model.setQuery(QString());
    QCOMPARE(model.rowCount(), 0);
    // Three queries and two fetches each changed the count.
    QVERIFY(counts.size() >= 5);
    waitForRethrow(testLocalDb().closeDb());
}

QTEST_GUILESS_MAIN(TstHistorySearchModel)
#include "tst_history_search_model.moc"
