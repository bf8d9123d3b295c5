/*
 * Runs the message and session DAOs against real SQLite files and checks the outcome through the
 * DAOs themselves or by raw reads on a second connection. init opens a new file for each test
 * function and each data row, and cleanup closes it, so ids and row counts start afresh; the DAOs
 * may be used only between the two. DAO calls are driven to completion by waitForRethrow, which
 * also brings their exceptions back into the test. Failures inside a transaction are provoked with
 * triggers set on the product's own connection.
 */
#include "app/storage/db/db_error.h"
#include "support/process_services.h"
#include "app/storage/db/local_db.h"
#include "db_fixture.h"
#include "support/coro_test.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <tuple>

using namespace db_fixture;

// Lets these types travel through the columns of a data table and QFETCH; the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(SessionDao::SessionUpdate)
Q_DECLARE_METATYPE(SessionPo)

namespace {

// Builds a record that is not yet stored: its id is -1, so insert creates a new row and the delete
// and update tests cannot match it by id by accident. Fields not named here keep the defaults of
// the record.
MessagePo message(qint64 sessionId, qint64 createAt, int type, QString content, QString generateId = {}) {
    MessagePo po = MessagePo::i(
        {.content = std::move(content), .generateId = std::move(generateId), .sessionId = sessionId, .type = type},
        createAt);
    return po;
}

QStringList contents(const QList<MessagePo> &rows) {
    QStringList out;
    for (const auto &r : rows) out << r.content;
    return out;
}

// For rows that share a create_at, whose relative order is not defined.
QStringList sortedContents(const QList<MessagePo> &rows) {
    QStringList out = contents(rows);
    std::sort(out.begin(), out.end());
    return out;
}

// The -100 for a missing row differs from -1, which marks a record not yet stored, so a failed
// search is not mistaken for a new record.
qint64 idOf(const QList<MessagePo> &rows, const QString &content) {
    for (const auto &r : rows)
        if (r.content == content) return r.id;
    return -100;
}

// Holds just the six keys a message must have; the five others are absent, so reading it shows
// their defaults. The create_at value does not fit in 32 bits, which catches a narrowing
// conversion.
const QJsonObject kOldRow{
    {"id", 3}, {"cost", 5}, {"session_id", 1}, {"content", "你好"}, {"create_at", 1700000000123LL}, {"type", 1}};

}  // namespace

class TestChatTables : public QObject {
    Q_OBJECT

    MessageDao &messages() { return testLocalDb().messageDao(); }
    SessionDao &sessions() { return testLocalDb().sessionDao(); }
    // Counts on the fixture's connection, which sees only what the product has committed.
    int messageCount() { return column(_path, "SELECT COUNT(*) FROM chat_message").value(0).toInt(); }

private slots:
    void init() {
        QVERIFY(_dir.isValid());
        // The counter lives as long as the test object, so each run gets a file name not used
        // before and no old file has to be deleted.
        _path = _dir.filePath(QStringLiteral("chat-%1.db").arg(++_n));
        waitForRethrow(testLocalDb().open(_path));
    }
    // The database object is shared by the whole program, so it has to be closed before the next
    // init opens another file on it.
    void cleanup() { waitForRethrow(testLocalDb().closeDb()); }

    // ---- row records

    void messagePoJson() {
        const MessagePo po = MessagePo::i({.content = "问",
                                           .cost = 4,
                                           .extraJson = "{}",
                                           .generateId = "g1",
                                           .multiple = 2,
                                           .realContext = "rc",
                                           .sessionId = 9,
                                           .subType = 100,
                                           .type = 1},
                                          1234);
        // -1 stands for "not stored yet"; toJson writes it as null and fromJson turns null back
        // into -1.
        QCOMPARE(po.id, -1);
        QCOMPARE(po.createAt, 1234);
        QCOMPARE(MessagePo::jsonKeys(),
                 QStringList({"id", "content", "create_at", "cost", "session_id", "type", "multiple", "sub_type",
                              "real_context", "extra_json", "generate_id"}));
        const QJsonObject json = po.toJson();
        QStringList keys = json.keys();
        QStringList ordered = MessagePo::jsonKeys();
        // Both lists are sorted because a QJsonObject does not keep insertion order; what counts
        // is that the key sets agree.
        std::sort(keys.begin(), keys.end());
        std::sort(ordered.begin(), ordered.end());
        QCOMPARE(keys, ordered);
        QVERIFY(json.value("id").isNull());
        QCOMPARE(MessagePo::fromJson(json), po);  // a record not yet stored reads back as one
        QCOMPARE(json.value("sub_type").toInt(), 100);
        QCOMPARE(json.value("real_context").toString(), QStringLiteral("rc"));
        QVERIFY(!po.toJsonNoId().contains("id"));
        // Eleven keys less the id leave ten.
        QCOMPARE(po.toJsonNoId().size(), 10);

        MessagePo stored = po;
        stored.id = 17;
        QCOMPARE(stored.toJson().value("id").toInteger(), 17);
        QCOMPARE(MessagePo::fromJson(stored.toJson()), stored);
    }

    void messagePoFromOldRowFillsDefaults() {
        const MessagePo po = MessagePo::fromJson(kOldRow);
        QCOMPARE(po.id, 3);
        QCOMPARE(po.createAt, 1700000000123LL);
        // A missing multiple becomes 1, not 0, unlike the missing sub_type.
        QCOMPARE(po.multiple, 1);
        QCOMPARE(po.subType, 0);
        QCOMPARE(po.realContext, QStringLiteral(""));
        QCOMPARE(po.extraJson, QStringLiteral(""));
        QCOMPARE(po.generateId, QStringLiteral(""));
        // Needed besides the comparison above, because a null QString compares equal to an empty
        // one.
        QVERIFY(!po.generateId.isNull());
    }

    void poFromJsonRejects_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QJsonObject>("json");
        // The object is taken by value, so each row changes its own copy and kOldRow stays
        // complete for the next one.
        auto without = [](QJsonObject o, const char *key) {
            o.remove(key);
            return o;
        };
        auto with = [](QJsonObject o, const char *key, QJsonValue v) {
            o.insert(key, v);
            return o;
        };
        // One row per required key, each with just that key removed, so a failure names the key
        // that was let through.
        for (const char *key : {"id", "cost", "session_id", "content", "create_at", "type"})
            QTest::addRow("message without %s", key) << "message" << without(kOldRow, key);
        QTest::newRow("message content a number") << "message" << with(kOldRow, "content", 5);
        QTest::newRow("message type a text") << "message" << with(kOldRow, "type", "1");
        // 1.5 must be refused, not cut down to 1.
        QTest::newRow("message create_at fractional") << "message" << with(kOldRow, "create_at", 1.5);
        QTest::newRow("message multiple a text") << "message" << with(kOldRow, "multiple", "2");
        const QJsonObject session{{"id", 1}, {"title", "t"}, {"description", "d"}, {"create_at", 5}};
        for (const char *key : {"id", "title", "description", "create_at"})
            QTest::addRow("session without %s", key) << "session" << without(session, key);
        // Null is not accepted in place of a text, even though a null id is valid.
        QTest::newRow("session title null") << "session" << with(session, "title", QJsonValue());
    }
    void poFromJsonRejects() {
        QFETCH(QString, record);
        QFETCH(QJsonObject, json);
        if (record == "message")
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MessagePo::fromJson(json));
        else
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SessionPo::fromJson(json));
    }

    void sessionPoJson() {
        const SessionPo fresh{-1, "临时会话", "", 99};
        QVERIFY(fresh.toJson().value("id").isNull());
        QCOMPARE(SessionPo::fromJson(fresh.toJson()), fresh);
        SessionPo stored = fresh;
        // 0 is a genuine session id and must stay a number in JSON; only -1 becomes null. A test
        // for "id > 0" in the conversion would break this.
        stored.id = 0;
        QCOMPARE(stored.toJson().value("id").toInteger(), 0);
        QCOMPARE(SessionPo::fromJson(stored.toJson()), stored);
        QCOMPARE(SessionPo::jsonKeys(), QStringList({"id", "title", "description", "create_at"}));
    }

    // ---- chat_message

    void insertNewRowsAndReplace() {
        // Quotes and statement text in values are data, never SQL.
        const QString tricky = QStringLiteral("'); DROP TABLE chat_message; -- 「引号」");
        const qint64 a = waitForRethrow(messages().insert(message(1, 10, 0, tricky, "g'1")));
        const qint64 b = waitForRethrow(messages().insert(message(1, 20, 1, "答")));
        QVERIFY(a >= 1);
        // In a new file ids are handed out one after another, so the second row gets the next
        // number.
        QCOMPARE(b, a + 1);

        auto rows = waitForRethrow(messages().search(1));
        QCOMPARE(contents(rows), QStringList({tricky, "答"}));
        QCOMPARE(rows[0].id, a);
        QCOMPARE(rows[0].generateId, QStringLiteral("g'1"));

        MessagePo replaced = rows[0];
        replaced.content = QStringLiteral("改");
        // insert with the id of an existing row overwrites that row and returns the same id. The
        // count stays at 2, and the row keeps its place because its create_at is unchanged.
        QCOMPARE(waitForRethrow(messages().insert(replaced)), a);
        QCOMPARE(messageCount(), 2);
        QCOMPARE(contents(waitForRethrow(messages().search(1))), QStringList({"改", "答"}));
    }

    void searchAndQueryAllOrderByCreateAt() {
        // Rows go in out of time order and spread over two sessions, so the expected results can
        // only come from sorting by create_at: for session 2, times 300, 100, 200 come back as a,
        // b, c.
        for (auto [sid, at, text] : {std::tuple{2, 300, "c"}, {2, 100, "a"}, {3, 50, "x"}, {2, 200, "b"}})
            waitForRethrow(messages().insert(message(sid, at, 0, text)));
        QCOMPARE(contents(waitForRethrow(messages().search(2))), QStringList({"a", "b", "c"}));
        QCOMPARE(contents(waitForRethrow(messages().queryAll())), QStringList({"x", "a", "b", "c"}));
        QVERIFY(waitForRethrow(messages().search(4)).isEmpty());
    }

    void updatesByGenerateId() {
        waitForRethrow(messages().insert(message(1, 10, 1, "…", "gen-a")));
        waitForRethrow(messages().insert(message(1, 20, 1, "other", "gen-b")));
        const qint64 idA = waitForRethrow(messages().search(1))[0].id;

        // The record has id -1 and a different create_at, so the row can be found only by its
        // generate_id. The comparison below also shows that update overwrites create_at, from 10
        // to 11.
        MessagePo done = message(1, 11, 1, "完整的回答", "gen-a");
        done.cost = 42;
        done.extraJson = QStringLiteral("{\"files\":[]}");
        QCOMPARE(waitForRethrow(messages().update(done)), 1);
        MessagePo row = waitForRethrow(messages().search(1))[0];
        done.id = idA;  // the row keeps its id
        QCOMPARE(row, done);

        MessagePo edited = done;
        edited.content = QStringLiteral("edited");
        edited.extraJson = QStringLiteral("{}");
        edited.cost = 1;  // not written by updateContent
        // Writes the content and the extra JSON only. The cost of 1 in the record is ignored, and
        // the stored 42 remains.
        QCOMPARE(waitForRethrow(messages().updateContent(edited)), 1);
        row = waitForRethrow(messages().search(1))[0];
        QCOMPARE(row.content, QStringLiteral("edited"));
        QCOMPARE(row.extraJson, QStringLiteral("{}"));
        QCOMPARE(row.cost, 42);
        QCOMPARE(waitForRethrow(messages().search(1))[1].content, QStringLiteral("other"));
    }

    void moveAndDeleteBySession() {
        waitForRethrow(messages().insert(message(5, 1, 0, "a")));
        waitForRethrow(messages().insert(message(5, 2, 1, "b")));
        waitForRethrow(messages().insert(message(6, 3, 0, "c")));
        // The return value is the number of rows changed: both rows of session 5 move, the row of
        // session 6 does not.
        QCOMPARE(waitForRethrow(messages().updateSessionId(5, 8)), 2);
        QCOMPARE(contents(waitForRethrow(messages().search(8))), QStringList({"a", "b"}));
        QCOMPARE(waitForRethrow(messages().deleteBySessionId(8)), 2);
        QCOMPARE(contents(waitForRethrow(messages().queryAll())), QStringList({"c"}));
    }

    // Rows: A (g-a, 100, question), B (g-b, 100, answer), C ("", 200, question), D ("", 200, answer).
    void deleteByFirstApplicableKey_data() {
        // Ids are known only after the rows are inserted, so the table uses 0 as a placeholder
        // that the test replaces. -1 is passed on as it is and means the record has no stored id.
        QTest::addColumn<qint64>("id");  // 0 means "the stored id of B"
        QTest::addColumn<QString>("generateId");
        QTest::addColumn<qint64>("createAt");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("left");
        // The id is that of B while the other keys are those of A. B goes and A stays, so the id
        // alone decided.
        QTest::newRow("stored id wins over generate_id")
            << qint64(0) << "g-a" << qint64(100) << 0 << QStringList{"A", "C", "D"};
        // The time and type fit C, but a generate_id is present and selects A; the later keys are
        // not used in addition.
        QTest::newRow("created this run: generate_id only")
            << qint64(-1) << "g-a" << qint64(200) << 0 << QStringList{"B", "C", "D"};
        // C and D share the time 200, so the type is needed to pick D.
        QTest::newRow("no generate_id: create_at and type")
            << qint64(-1) << "" << qint64(200) << 1 << QStringList{"A", "B", "C"};
        // The time and type would fit A, yet nothing is deleted: an unknown generate_id does not
        // fall back to the next key.
        QTest::newRow("nothing matches") << qint64(-1) << "g-z" << qint64(100) << 0 << QStringList{"A", "B", "C", "D"};
    }
    void deleteByFirstApplicableKey() {
        QFETCH(qint64, id);
        QFETCH(QString, generateId);
        QFETCH(qint64, createAt);
        QFETCH(int, type);
        QFETCH(QStringList, left);
        insertFourRows();
        MessagePo target = message(1, createAt, type, "?", generateId);
        target.id = id == 0 ? idOf(waitForRethrow(messages().search(1)), "B") : id;
        // The expected count follows from the rows left over: three left means one deleted, four
        // left means none.
        QCOMPARE(waitForRethrow(messages().delete_(target)), 4 - left.size());
        QCOMPARE(sortedContents(waitForRethrow(messages().search(1))), left);
    }

    void deleteAllIsOneTransaction() {
        insertFourRows();
        MessagePo byId = message(1, 0, 0, "", "g-b");  // A by its stored id, whatever its other keys
        byId.id = idOf(waitForRethrow(messages().search(1)), "A");
        MessagePo byGen = message(1, 0, 0, "", "g-b");  // B
        MessagePo byTime = message(1, 200, 1, "");      // D
        // One call mixes all three ways of finding a row: A by id, B by generate_id, D by time and
        // type.
        waitForRethrow(messages().deleteAll({byId, byGen, byTime}));
        QCOMPARE(contents(waitForRethrow(messages().search(1))), QStringList({"C"}));
        // An empty list must be accepted without an exception.
        waitForRethrow(messages().deleteAll({}));

        // A statement that fails halfway undoes the deletes before it and reaches the caller.
        waitForRethrow(messages().insert(message(1, 300, 0, "E", "boom")));
        // A TEMP trigger exists only on the connection that created it, so it has to be set on the
        // product's connection; one set through the fixture's own connection would have no effect
        // here.
        runOnProductConnection(
            "CREATE TEMP TRIGGER refuse BEFORE DELETE ON chat_message WHEN old.generate_id = 'boom' "
            "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END");
        try {
            // C is deleted first, then the trigger refuses E. RAISE(ABORT) undoes only the
            // statement that failed, so C is back afterwards only if deleteAll rolls back the
            // whole transaction.
            waitForRethrow(messages().deleteAll({message(1, 200, 0, ""), message(1, 0, 0, "", "boom")}));
            QFAIL("deleteAll did not throw");
        } catch (const DbError &e) {
            QVERIFY2(QString(e.what()).contains("refused by trigger"), e.what());
        }
        QCOMPARE(sortedContents(waitForRethrow(messages().search(1))), QStringList({"C", "E"}));
        waitForRethrow(messages().insert(message(1, 400, 0, "F")));  // the connection is usable again
    }

    // The rows go in as given (null texts stored as ''); a row refused half-way leaves the old
    // rows and reaches the caller.
    void replaceSessionIsOneTransaction() {
        insertFourRows();
        MessagePo nullTexts = message(1, 500, 1, "新");
        // Null texts would normally be bound as SQL NULL. The raw count below compares with '',
        // which NULL never equals, so a result of 2 shows that both rows hold real empty texts.
        nullTexts.realContext = QString();
        nullTexts.extraJson = QString();
        waitForRethrow(messages().replaceSession(1, {message(1, 10, 0, "旧问", "g-1"), nullTexts}));
        const QList<MessagePo> rows = waitForRethrow(messages().search(1));
        QCOMPARE(contents(rows), QStringList({"旧问", "新"}));
        QCOMPARE(rows[0].generateId, QStringLiteral("g-1"));
        QCOMPARE(column(_path, "SELECT COUNT(*) FROM chat_message WHERE extra_json = '' AND real_context = ''")
                     .value(0)
                     .toInt(),
                 2);

        runOnProductConnection(
            "CREATE TEMP TRIGGER refuse BEFORE INSERT ON chat_message WHEN new.content = 'boom' "
            "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END");
        try {
            // The row "x" is acceptable and "boom" is refused. Neither the insert of "x" nor the
            // removal of the old rows may survive.
            waitForRethrow(messages().replaceSession(1, {message(1, 1, 0, "x"), message(1, 2, 0, "boom")}));
            QFAIL("replaceSession did not throw");
        } catch (const DbError &e) {
            QVERIFY2(QString(e.what()).contains("refused by trigger"), e.what());
        }
        QCOMPARE(contents(waitForRethrow(messages().search(1))), QStringList({"旧问", "新"}));
        // The trigger is still active but refuses only "boom", so this call can succeed.
        waitForRethrow(messages().replaceSession(1, {message(1, 3, 0, "y")}));  // the connection is usable again
        QCOMPARE(contents(waitForRethrow(messages().search(1))), QStringList({"y"}));
    }

    // ---- chat_session

    void sessionRows() {
        QVERIFY(!waitForRethrow(sessions().queryLastId()).has_value());
        QVERIFY(waitForRethrow(sessions().queryAll()).isEmpty());

        // Id 0 is stored as given; it is not taken as a request for a new id, as the -1 in the
        // next insert is.
        QCOMPARE(waitForRethrow(sessions().insert(SessionPo{0, "临时会话", "", 100})), 0);
        const qint64 next = waitForRethrow(sessions().insert(SessionPo{-1, "新", "", 300}));
        QCOMPARE(next, 1);
        waitForRethrow(sessions().insert(SessionPo{7, "旧", "desc", 200}));
        // "Last" goes by create_at and not by id: session 1 with time 300 wins over session 7 with
        // time 200.
        QCOMPARE(waitForRethrow(sessions().queryLastId()), std::optional<qint64>(1));
        const auto all = waitForRethrow(sessions().queryAll());
        QCOMPARE(all.size(), 3);
        // Sessions come newest first, here 300, 200, 100, the reverse of the order used for
        // messages.
        QCOMPARE(all[0], (SessionPo{1, "新", "", 300}));
        QCOMPARE(all[2].title, QStringLiteral("临时会话"));

        QCOMPARE(waitForRethrow(sessions().deleteById(7)), 1);
        // Deleting a missing row is not an error; the count of 0 reports it.
        QCOMPARE(waitForRethrow(sessions().deleteById(7)), 0);
        QCOMPARE(waitForRethrow(sessions().queryAll()).size(), 2);
    }

    void updateSessionSetsOnlyGivenValues_data() {
        QTest::addColumn<SessionDao::SessionUpdate>("update");
        QTest::addColumn<SessionPo>("expected");
        QTest::newRow("title only") << SessionDao::SessionUpdate{.title = "保存的"}
                                    << SessionPo{4, "保存的", "first", 100};
        QTest::newRow("description only")
            << SessionDao::SessionUpdate{.desc = "第一句"} << SessionPo{4, "临时会话", "第一句", 100};
        // The id itself can be changed: row 4 becomes row 12 and keeps the texts that were not
        // given.
        QTest::newRow("new id and time") << SessionDao::SessionUpdate{.newId = 12, .time = 900}
                                         << SessionPo{12, "临时会话", "first", 900};
        // Values are given by position here, in the order title, description, new id, time.
        QTest::newRow("everything") << SessionDao::SessionUpdate{"t", "d", 5, 6} << SessionPo{5, "t", "d", 6};
        // An update without values must go through without an exception and leave the row as it
        // was.
        QTest::newRow("nothing") << SessionDao::SessionUpdate{} << SessionPo{4, "临时会话", "first", 100};
    }
    void updateSessionSetsOnlyGivenValues() {
        QFETCH(SessionDao::SessionUpdate, update);
        QFETCH(SessionPo, expected);
        waitForRethrow(sessions().insert(SessionPo{4, "临时会话", "first", 100}));
        // A second row shows that the update touches only the session it names.
        waitForRethrow(sessions().insert(SessionPo{8, "other", "", 50}));
        waitForRethrow(sessions().updateSession(4, update));
        const auto all = waitForRethrow(sessions().queryAll());
        QCOMPARE(all.size(), 2);
        // The update may change the sort order. With the new time 6, the other session with time
        // 50 comes first; in the remaining rows the updated session has time 100 or 900 and leads.
        const bool otherFirst = all[0].id == 8;
        QCOMPARE(all[otherFirst ? 0 : 1], (SessionPo{8, "other", "", 50}));
        QCOMPARE(all[otherFirst ? 1 : 0], expected);
    }

    // ---- failures

    void statementFailureReachesCaller() {
        // Dropping the table on the product's connection makes the following statements fail
        // inside SQLite, for a read, a write and a transaction in turn.
        runOnProductConnection("DROP TABLE chat_message");
        try {
            waitForRethrow(messages().search(1));
            QFAIL("search did not throw");
        } catch (const DbError &e) {
            QVERIFY2(QString(e.what()).contains("no such table"), e.what());
        }
        QVERIFY_THROWS_EXCEPTION(DbError, waitForRethrow(messages().insert(message(1, 1, 0, "x"))));
        QVERIFY_THROWS_EXCEPTION(DbError, waitForRethrow(messages().deleteAll({message(1, 1, 0, "x")})));
        // A duplicate id on update is a constraint failure.
        waitForRethrow(sessions().insert(SessionPo{1, "a", "", 1}));
        // These inserts also show that the connection still works after the failed calls above.
        waitForRethrow(sessions().insert(SessionPo{2, "b", "", 2}));
        // Id 2 is taken, so moving session 1 onto it breaks the primary key, and the error has to
        // arrive as a DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, waitForRethrow(sessions().updateSession(1, {.newId = 2})));
    }

private:
    // Each time is shared by a question and an answer, so create_at alone never identifies a row,
    // and only A and B carry a generate_id. Rows with equal times have no defined order, so tests
    // that read both of a pair use sortedContents.
    void insertFourRows() {
        waitForRethrow(messages().insert(message(1, 100, 0, "A", "g-a")));
        waitForRethrow(messages().insert(message(1, 100, 1, "B", "g-b")));
        waitForRethrow(messages().insert(message(1, 200, 0, "C")));
        waitForRethrow(messages().insert(message(1, 200, 1, "D")));
    }

    // For statements that must act on the connection the DAOs use, such as creating TEMP triggers.
    // The database has to be open, and a statement that fails ends the process, as run does not
    // throw.
    void runOnProductConnection(const QString &sql) {
        QSqlDatabase db = testLocalDb().database();
        run(db, sql);
    }

    // Deletes the directory and the database files in it when the test object is destroyed.
    QTemporaryDir _dir;
    QString _path;
    int _n = 0;
};

QTEST_GUILESS_MAIN(TestChatTables)
#include "tst_chat_tables.moc"
