// Searching every stored message: the full-text index over the real store, kept in step with every
// change the chat controller makes, found again after a restart and filled again when stale.
#include <QtTest>

#include <QSqlQuery>

#include "ai_chat/logic/chat_backup.h"
#include "app/storage/db/db_exec.h"
#include "chat_fixture.h"

namespace {

// Compares the message search with a plain read of the same SQLite rows. found() asks the search,
// expected() works the answer out without the index, and VERIFY_AGREES holds the two together
// after a change, so a write the index missed shows up as a difference. The tests drive the store
// through the chat controller or by direct SQL, and some close and reopen it to see what the index
// keeps. A ChatFixture has to be started before testLocalDb() is queried.
struct Found {
    qint64 sessionId;
    QString content;
    // Both fields count: the same text found in the wrong session is a difference. The list
    // comparisons in VERIFY_AGREES and QCOMPARE rest on this operator.
    bool operator==(const Found &) const = default;
};

// Takes the first page only, as find() is called without a starting id; expected() is cut to the
// same length so that the two can be compared.
QList<Found> found(const QString &query) {
    QList<Found> out;
    for (const MessageHit &hit : testLocalDb().messageSearch().find(query)) out.append({hit.sessionId, hit.content});
    return out;
}

QStringList contents(const QString &query) {
    QStringList out;
    for (const Found &f : found(query)) out << f.content;
    return out;
}

// What the search must find, read from the rows themselves: every row of an existing session whose
// text holds the query (Latin letters in either case), newest id first. System notices of saved
// sessions are left out, as their page leaves them out.
QList<Found> expected(const QString &query) {
    // The subquery puts the id of the most recently created session on every row, which is how the
    // working session is told from the saved ones. The join drops messages whose session no longer
    // exists.
    QSqlQuery q(testLocalDb().database());
    q.exec(
        QStringLiteral("SELECT m.session_id, m.content, m.type, m.sub_type, "
                       "(SELECT id FROM chat_session ORDER BY create_at DESC LIMIT 1) FROM chat_message m "
                       "JOIN chat_session s ON s.id = m.session_id ORDER BY m.id DESC"));
    QList<Found> out;
    while (q.next()) {
        // Type 2 with sub type 0 is hidden only outside the newest session, so the same notice is
        // expected while its session is the working one and not expected after a newer session is
        // created.
        const bool hidden = q.value(2).toInt() == 2 && q.value(3).toInt() == 0 && q.value(0) != q.value(4);
        if (!hidden && q.value(1).toString().contains(query.trimmed(), Qt::CaseInsensitive))
            out.append({q.value(0).toLongLong(), q.value(1).toString()});
    }
    return out.mid(0, MessageSearch::kPageSize);
}

// FTS5's own check that the index and the text it holds agree.
bool indexIntact() {
    // This INSERT is an FTS5 command and stores no row: the column named after the table takes the
    // command's name. A failed check makes the statement fail, so the result of exec() is the
    // answer.
    QSqlQuery q(testLocalDb().database());
    return q.exec(QStringLiteral("INSERT INTO chat_message_fts(chat_message_fts) VALUES('integrity-check')"));
}

// The probes run from one character to several words, in Chinese, English and both. One that
// matches nothing at some step still tests something, since both lists must then be empty.
// VERIFY_AGREES has to stay a macro: QVERIFY2 returns from the function it stands in, and from a
// helper function the test itself would carry on.
const QStringList kProbes = {QStringLiteral("天气"),        QStringLiteral("今天天气"), QStringLiteral("SQLite"),
                             QStringLiteral("sqlite 索引"), QStringLiteral("答"),       QStringLiteral("hello"),
                             QStringLiteral("星屿")};

// Every probe finds exactly what the rows hold, and the index is sound.
#define VERIFY_AGREES(step)                                                                             \
    do {                                                                                                \
        QVERIFY2(indexIntact(), step);                                                                  \
        for (const QString &probe : kProbes)                                                            \
            QVERIFY2(found(probe) == expected(probe), qPrintable(QStringLiteral(step) + ": " + probe)); \
    } while (false)

}  // namespace

// QtTest runs each private slot as a test and calls the slot with the same name plus _data first
// to get its rows. Every test starts its own ChatFixture, so none builds on rows another one left.
class TstHistorySearch : public QObject {
    Q_OBJECT
private slots:
    void findsChineseEnglishAndMixedText_data();
    void findsChineseEnglishAndMixedText();
    void followsEveryChangeAndARestart();
    void staleIndexIsFilledAgainOnOpen_data();
    void staleIndexIsFilledAgainOnOpen();
    void hostileQueriesAreLiteral_data();
    void hostileQueriesAreLiteral();
    void pagesFollowEachOtherNewestFirst();
};

namespace {

// A saved session "旅行" and a working session, with Chinese, English and mixed text.
void fillTwoSessions(ChatFixture &f) {
    f.bloc->askSystem(QStringLiteral("明天去杭州的天气怎么样？"));
    f.saveLast(answerMessage(QStringLiteral("杭州明天多云，适合 West Lake 散步。")));
    waitForRethrow(f.bloc->saveSessionAndNewSession(QStringLiteral("旅行")));
    f.bloc->askSystem(QStringLiteral("How do I create an SQLite index?"));
    f.saveLast(answerMessage(QStringLiteral("用 CREATE INDEX 建立 SQLite 索引即可。")));
}

}  // namespace

void TstHistorySearch::findsChineseEnglishAndMixedText_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("hits");
    QTest::addColumn<bool>("inWorking");
    const QString hz = QStringLiteral("杭州明天多云，适合 West Lake 散步。");
    const QString ask = QStringLiteral("How do I create an SQLite index?");
    const QString idx = QStringLiteral("用 CREATE INDEX 建立 SQLite 索引即可。");
    QTest::newRow("chinese, saved") << QStringLiteral("多云") << QStringList{hz} << false;
    QTest::newRow("chinese phrase, saved")
        << QStringLiteral("去杭州的天气") << QStringList{QStringLiteral("明天去杭州的天气怎么样？")} << false;
    QTest::newRow("english, either case") << QStringLiteral("west lake") << QStringList{hz} << false;
    // Two hits in a fixed order: the answer has "CREATE" and the older question "create", and the
    // newer row comes first.
    QTest::newRow("english, working") << QStringLiteral("CREATE") << QStringList{idx, ask} << true;
    // The question also holds "SQLite" but goes on with "index", so only the answer has the whole
    // phrase.
    QTest::newRow("mixed") << QStringLiteral("SQLite 索引") << QStringList{idx} << true;
    QTest::newRow("one character") << QStringLiteral("索") << QStringList{idx} << true;
    QTest::newRow("two letters, either case") << QStringLiteral("Do") << QStringList{ask} << true;
    QTest::newRow("spaces around") << QStringLiteral("  多云 ") << QStringList{hz} << false;
    QTest::newRow("absent") << QStringLiteral("上海") << QStringList{} << false;
}

// Checks each hit's session as well as its text. For the "absent" row the loop body never runs,
// and the final comparison with an empty list does the work.
void TstHistorySearch::findsChineseEnglishAndMixedText() {
    QFETCH(QString, query);
    QFETCH(QStringList, hits);
    QFETCH(bool, inWorking);
    ChatFixture f;
    QVERIFY(f.start());
    fillTwoSessions(f);
    const QList<MessageHit> result = testLocalDb().messageSearch().find(query);
    QStringList texts;
    for (const MessageHit &hit : result) {
        texts << hit.content;
        QCOMPARE(hit.workingSession, inWorking);
        QCOMPARE(hit.sessionTitle, inWorking ? QStringLiteral("临时会话") : QStringLiteral("旅行"));
        QCOMPARE(hit.sessionId, inWorking ? f.bloc->sessionId() : qint64(0));
        QVERIFY(hit.messageId > 0);
    }
    QCOMPARE(texts, hits);
}

// The steps build on one another: each starts from the rows the previous one left, so the expected
// counts hold only in this order. Each step first checks one visible effect and then the whole
// index through VERIFY_AGREES.
void TstHistorySearch::followsEveryChangeAndARestart() {
    ChatFixture f;
    QVERIFY(f.start());
    fillTwoSessions(f);
    VERIFY_AGREES("filled");

    // insert
    f.bloc->askSystem(QStringLiteral("今天天气如何？hello"));
    QCOMPARE(contents(QStringLiteral("今天天气")), QStringList{QStringLiteral("今天天气如何？hello")});
    VERIFY_AGREES("insert");

    // edit ("手动修改" of the answer)
    f.saveLast(answerMessage(QStringLiteral("今天天气晴。")));
    // An edit must both remove the old words from the index and add the new ones, so the next two
    // checks search for a phrase from each version.
    waitForRethrow(f.bloc->changeMessage(f.last().copyWith({.content = QStringLiteral("改过：星屿说下雨")})));
    QVERIFY(contents(QStringLiteral("天气晴")).isEmpty());
    QCOMPARE(contents(QStringLiteral("星屿说")), QStringList{QStringLiteral("改过：星屿说下雨")});
    VERIFY_AGREES("edit");

    // regenerate: the old answer and its question go, the question is asked again and answered anew
    const std::optional<Message> question = waitForRethrow(f.bloc->clearToMessageQuestion(f.last()));
    QVERIFY(question);
    QVERIFY(contents(QStringLiteral("星屿说")).isEmpty());
    f.bloc->askSystem(question->content);
    f.saveLast(answerMessage(QStringLiteral("重新生成的答：多云")));
    QCOMPARE(contents(QStringLiteral("重新生成")), QStringList{QStringLiteral("重新生成的答：多云")});
    VERIFY_AGREES("regenerate");

    // delete
    f.bloc->delete_(f.last());
    // delete_() is not waited for here, so the check is repeated while the event loop runs until
    // the row is gone.
    QTRY_VERIFY(contents(QStringLiteral("重新生成")).isEmpty());
    VERIFY_AGREES("delete");

    // 使用对话: the saved session's messages become the working session's too
    const qint64 saved = 0;
    waitForRethrow(f.bloc->useSession(waitForRethrow(f.bloc->loadSessionMessages(saved))));
    // One hit is the saved original and the other its copy in the working session. The SQLite
    // messages that were there before have been replaced.
    QCOMPARE(found(QStringLiteral("West Lake")).size(), 2);
    QVERIFY(contents(QStringLiteral("SQLite 索引")).isEmpty());
    VERIFY_AGREES("use session");

    // clear
    waitForRethrow(f.bloc->clear());
    // Clearing removes the working copy only; comparing the session id as well shows that the
    // remaining hit is the saved one.
    QCOMPARE(found(QStringLiteral("West Lake")),
             (QList<Found>{{saved, QStringLiteral("杭州明天多云，适合 West Lake 散步。")}}));
    VERIFY_AGREES("clear");

    // restore: a backup of the saved session comes back as a new session
    const QString backup = waitForRethrow(ChatBackup::writeBackup(f.services(), f.dir.path(), f.bloc->sessionId()));
    waitForRethrow(f.bloc->importData(backup));
    // The import adds a copy beside the original, so the count goes from 1 to 2; deleting the
    // original session below brings it back to 1.
    QCOMPARE(found(QStringLiteral("West Lake")).size(), 2);
    VERIFY_AGREES("restore");

    // a deleted session's messages are gone with it
    waitForRethrow(f.bloc->deleteSession(saved));
    QCOMPARE(found(QStringLiteral("West Lake")).size(), 1);
    VERIFY_AGREES("delete session");

    // after a restart the same, without filling the index again
    const QList<Found> before = found(QStringLiteral("杭州"));
    const QString path = f.dbPath();
    waitForRethrow(testLocalDb().closeDb());
    waitForRethrow(testLocalDb().open(path));
    // Asked straight after open(): an index that had to be filled again would not be ready yet, as
    // staleIndexIsFilledAgainOnOpen() shows.
    QVERIFY(testLocalDb().searchIndex().ready());
    QCOMPARE(found(QStringLiteral("杭州")), before);
    VERIFY_AGREES("restart");
    // SQLite drops temp triggers with their connection, so the index follows this new row only if
    // open() has set them up again.
    f.bloc->askSystem(QStringLiteral("重启后 hello 星屿"));
    VERIFY_AGREES("insert after restart");
}

void TstHistorySearch::staleIndexIsFilledAgainOnOpen_data() {
    QTest::addColumn<QString>("change");  // what happened while the index was not kept
    QTest::newRow("index missing") << QStringLiteral("DROP TABLE chat_message_fts");
    // With the insert trigger gone the new row bypasses the index. Its text holds the probe "天气",
    // so VERIFY_AGREES would miss it if the index were not filled again.
    QTest::newRow("rows written without it") << QStringLiteral(
        "DROP TRIGGER temp.chat_message_fts_insert; INSERT INTO chat_message (content, type, "
        "session_id, create_at) VALUES ('旁路写入的天气', 0, 0, 1)");
    // The opposite case: the newest row goes while the index still has its words, which would
    // leave a hit without a message.
    QTest::newRow("row deleted without it") << QStringLiteral(
        "DROP TRIGGER temp.chat_message_fts_delete; DELETE FROM chat_message WHERE id = "
        "(SELECT max(id) FROM chat_message)");
}

void TstHistorySearch::staleIndexIsFilledAgainOnOpen() {
    QFETCH(QString, change);
    ChatFixture f;
    QVERIFY(f.start());
    // More rows than one step takes, so the index fills over several turns of the event loop.
    {
        // One transaction spares a commit for every row. The inner block ends the inserter before
        // the commit, and the outer one lets go of the database handle before closeDb() is called.
        QSqlDatabase db = testLocalDb().database();
        db_exec::Transaction transaction(db);
        {
            MessageDao::Inserter inserter(db);
            for (int i = 0; i < SearchIndex::kStepRows * 2 + 10; ++i)
                inserter.insert(MessagePo::i({.content = QStringLiteral("第%1条 hello 今天天气").arg(i)}, 1000 + i));
        }
        transaction.commit();
    }
    // The statements are run one by one, so a change must use "; " between statements and nowhere
    // inside one.
    for (const QString &sql : change.split(QStringLiteral("; "))) db_exec::execSql(testLocalDb().database(), sql);
    const QString path = f.dbPath();
    waitForRethrow(testLocalDb().closeDb());
    waitForRethrow(testLocalDb().open(path));
    QVERIFY(!testLocalDb().searchIndex().ready());
    // The wait keeps the event loop turning, which the filling needs in order to go on. With 2 *
    // kStepRows + 10 rows, two full steps are not enough.
    QTRY_VERIFY_WITH_TIMEOUT(testLocalDb().searchIndex().ready(), 30000);
    VERIFY_AGREES("filled again");
    QSqlQuery version(testLocalDb().database());
    QVERIFY(version.exec(QStringLiteral("PRAGMA user_version")) && version.next());
    QCOMPARE(version.value(0).toInt(), LocalDb::kVersion);
    // The next open finds it whole.
    waitForRethrow(testLocalDb().closeDb());
    waitForRethrow(testLocalDb().open(path));
    QVERIFY(testLocalDb().searchIndex().ready());
}

void TstHistorySearch::hostileQueriesAreLiteral_data() {
    QTest::addColumn<QString>("query");
    // The list mixes FTS5 syntax (quotes, *, NEAR, column filters, OR, ^), SQL fragments and the
    // LIKE wildcards % and _. "😀" is one character but two QChars, so it shows whether lengths are
    // counted in the right unit.
    for (const char *q :
         {"\"",      "\"\"",        "a\"b",   "*",      "abc*",        "NEAR(a b)",
          "-x",      "content:abc", "x OR y", "AND",    "' OR 1=1 --", "'); DROP TABLE chat_message; --",
          "%",       "_",           "\\",     "50%_\\", "(",           "^ab",
          "{a b}:c", "😀",           "😀😀"})
        QTest::newRow(q) << QString::fromUtf8(q);
}

void TstHistorySearch::hostileQueriesAreLiteral() {
    QFETCH(QString, query);
    ChatFixture f;
    QVERIFY(f.start());
    // The query sits between two other characters, so it must be found inside a text. The
    // unrelated row is a decoy: read as syntax, "abc*", "x OR y" or "content:abc" would match it
    // too, and % as a wildcard would match any row.
    const QString holder = QStringLiteral("前") + query + QStringLiteral("后");
    f.bloc->askSystem(QStringLiteral("与之无关的一句话 abc x y a b c"));
    f.bloc->askSystem(holder);
    QCOMPARE(contents(query), QStringList{holder});
    QCOMPARE(found(query), expected(query));
    QVERIFY(indexIntact());
}

void TstHistorySearch::pagesFollowEachOtherNewestFirst() {
    ChatFixture f;
    QVERIFY(f.start());
    for (int i = 0; i < 120; ++i) f.bloc->askSystem(QStringLiteral("第%1个天气问题").arg(i));
    // A four-character and a one-character query must page in the same way.
    for (const QString &query : {QStringLiteral("天气问题"), QStringLiteral("天")}) {
        QStringList all;
        qint64 before = std::numeric_limits<qint64>::max();
        QList<int> sizes;
        for (;;) {
            const QList<MessageHit> page = testLocalDb().messageSearch().find(query, before);
            if (page.isEmpty()) break;
            sizes << int(page.size());
            for (const MessageHit &hit : page) all << hit.content;
            // The last id of a page is the bound for the next and is itself left out. If it were
            // included, the oldest row would come back forever and the loop would not end.
            before = page.last().messageId;
        }
        // 120 rows make pages of 50, 50 and 20, and a fourth call returns nothing and ends the
        // loop. The set below then shows that no row came twice.
        QCOMPARE(sizes, (QList<int>{50, 50, 20}));
        QCOMPARE(all.first(), QStringLiteral("第119个天气问题"));
        QCOMPARE(all.last(), QStringLiteral("第0个天气问题"));
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 120);
    }
}

QTEST_GUILESS_MAIN(TstHistorySearch)
#include "tst_history_search.moc"
