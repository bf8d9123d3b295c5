// The backup import into the chat store and the round trip through a backup file, on a real
// SQLite file.
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

#include "ai_chat/logic/chat_backup.h"
#include "chat_fixture.h"

namespace {

// Drives the import of a backup file into the chat store and compares the store's rows before and
// after. The helpers fill the local database and encode a small backup, the tests write it under a
// fixture's folder, and importData on the fixture's bloc reads it back. testLocalDb() is state
// shared by helpers and tests, so a fixture must be started before a helper touches it. The cases
// cover the new ids, a failure in the middle of the writing, the check of the file name, and a
// full trip from one store to another.
QList<qint64> sessionIds() {
    QList<qint64> ids;
    for (const SessionPo &s : waitForRethrow(testLocalDb().sessionDao().queryAll())) ids << s.id;
    return ids;
}

// The time is passed beside the field list, and no id is given here; type defaults to 0, and the
// answers below pass 1.
MessagePo row(qint64 sessionId, const QString &content, qint64 createAt, int type = 0) {
    MessagePo m = MessagePo::i({.content = content, .sessionId = sessionId, .type = type}, createAt);
    return m;
}

// A store whose working session has id 12 (sessions 3 and 12, one message each).
void fillStoreWithWorkingTwelve() {
    SessionDao &sessions = testLocalDb().sessionDao();
    waitForRethrow(sessions.insert(SessionPo{3, QStringLiteral("旧会话"), QStringLiteral("d"), 1000}));
    waitForRethrow(sessions.insert(SessionPo{12, QStringLiteral("临时会话"), QString(), 2000}));
    waitForRethrow(testLocalDb().messageDao().insert(row(12, QStringLiteral("正在聊"), 2100)));
}

// The second session's message is the parameter, so a caller can make just the last record fail
// after session 5 and its two messages are good.
QByteArray backupWithFiveAndNine(const QString &secondMessage) {
    ChatBackupData data;
    data.sessions = {SessionPo{5, QStringLiteral("五"), QStringLiteral("d5"), 500},
                     SessionPo{9, QStringLiteral("九"), QStringLiteral("d9"), 900}};
    data.messages = {row(5, QStringLiteral("五问"), 510), row(5, QStringLiteral("五答"), 520, 1),
                     row(9, secondMessage, 910)};
    // The rows come from row() without ids of their own, so the three messages get 100, 101 and
    // 102 to be distinct in the encoded file.
    for (qsizetype i = 0; i < data.messages.size(); ++i) data.messages[i].id = 100 + i;
    return ChatBackup::encode(data);
}

}  // namespace

class TstAiChatImport : public QObject {
    Q_OBJECT
private slots:
    void importRenumbersAboveWorkingSession();
    void importFailingHalfWayChangesNothing();
    void importRefusesOtherFilesBeforeReading();
    void backupRoundTripIntoFreshStore();
};

// The imported sessions take the next free ids and the working session moves above them, so it
// stays the newest. With 3 and 12 in the store, 5 becomes 13, 9 becomes 14, and the working 12
// becomes 15; session 3 keeps its id.
void TstAiChatImport::importRenumbersAboveWorkingSession() {
    ChatFixture f;
    QVERIFY(f.start());
    // Removes session 0, so that only 3 and 12 are in the store and the expected id lists can be
    // exact.
    waitForRethrow(testLocalDb().sessionDao().deleteById(0));
    fillStoreWithWorkingTwelve();
    const QString file = f.dir.filePath("in.xybk");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(backupWithFiveAndNine(QStringLiteral("九问")));
    // Closing flushes the buffered bytes; importData opens the file by name and could otherwise
    // read it short.
    out.close();

    waitForRethrow(f.bloc->importData(file));
    QCOMPARE(f.bloc->sessionId(), qint64(15));
    QCOMPARE(sessionIds(), (QList<qint64>{15, 14, 13, 3}));
    // The list held in memory must follow the renumbering too, not only the table.
    QCOMPARE(f.bloc->state().sessions.first().id, qint64(15));
    MessageDao &dao = testLocalDb().messageDao();
    // The working session's own message has to move along from 12 to 15, or the open conversation
    // would lose its history.
    QCOMPARE(waitForRethrow(dao.search(15)).first().content, QStringLiteral("正在聊"));
    const QList<MessagePo> five = waitForRethrow(dao.search(13));
    QCOMPARE(five.size(), 2);
    QCOMPARE(five.at(0).content, QStringLiteral("五问"));
    QCOMPARE(five.at(1).content, QStringLiteral("五答"));
    QCOMPARE(waitForRethrow(dao.search(14)).first().content, QStringLiteral("九问"));
}

void TstAiChatImport::importFailingHalfWayChangesNothing() {
    ChatFixture f;
    QVERIFY(f.start());
    waitForRethrow(testLocalDb().sessionDao().deleteById(0));
    fillStoreWithWorkingTwelve();
    QSqlQuery q(testLocalDb().database());
    // A TEMP trigger belongs to the connection that created it, so it only fires for inserts made
    // through that one. RAISE(ABORT) undoes the failing statement alone and leaves the transaction
    // open; the rows written before it go away only if the import rolls back.
    QVERIFY(
        q.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON chat_message WHEN NEW.content = 'boom' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QString file = f.dir.filePath("bad.xybk");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(backupWithFiveAndNine(QStringLiteral("boom")));  // session 5 goes in, session 9 fails
    out.close();

    QVERIFY_THROWS_EXCEPTION(std::exception, waitForRethrow(f.bloc->importData(file)));
    // The working session still has id 12: its renumbering is part of what must be undone, along
    // with the imported sessions.
    QCOMPARE(sessionIds(), (QList<qint64>{12, 3}));
    QCOMPARE(waitForRethrow(testLocalDb().messageDao().queryAll()).size(), 1);

    // A bad message record after good ones: found while writing, and everything is rolled back.
    ChatBackupData late;
    late.sessions = {SessionPo{5, QStringLiteral("五"), QStringLiteral("d5"), 500}};
    late.messages = {row(5, QStringLiteral("五问"), 510), row(5, QStringLiteral("五答"), 520, 1)};
    QByteArray lateText = ChatBackup::encode(late);
    // Turns the answer's text into a number, which leaves valid JSON with a field of the wrong
    // type. The pattern has to match the encoder's compact output exactly; if it did not, the file
    // would stay good and the expected exception would not come.
    lateText.replace("\"content\":\"五答\"", "\"content\":5");
    QFile lateFile(f.dir.filePath("late.xybk"));
    QVERIFY(lateFile.open(QIODevice::WriteOnly));
    lateFile.write(lateText);
    lateFile.close();
    QVERIFY_THROWS_EXCEPTION(ChatBackupError, waitForRethrow(f.bloc->importData(lateFile.fileName())));
    QCOMPARE(sessionIds(), (QList<qint64>{12, 3}));
    QCOMPARE(waitForRethrow(testLocalDb().messageDao().queryAll()).size(), 1);

    QFile junk(f.dir.filePath("junk.xybk"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // Well-formed JSON with the right two top-level keys, but a session that has nothing except
    // its id.
    junk.write("{\"sessions\": [{\"id\": 1}], \"messages\": []}");
    junk.close();
    QVERIFY_THROWS_EXCEPTION(ChatBackupError, waitForRethrow(f.bloc->importData(junk.fileName())));
    QCOMPARE(sessionIds(), (QList<qint64>{12, 3}));
}

// Only ".xybk" files are restored, and the name is checked before the file is opened.
void TstAiChatImport::importRefusesOtherFilesBeforeReading() {
    ChatFixture f;
    QVERIFY(f.start());
    f.bloc->askSystem(QStringLiteral("问"));
    waitForRethrow(f.bloc->saveSessionAndNewSession(QStringLiteral("存档")));
    // The id of the working session is passed so that it can be left out; the backup then holds
    // the one session saved just above.
    const QString good = waitForRethrow(ChatBackup::writeBackup(f.services(), f.dir.path(), f.bloc->sessionId()));
    const QList<qint64> before = sessionIds();
    // The first three names are copies of a good backup, so only the name can be the reason for a
    // refusal. The upper-case one shows that the suffix is compared with its case, and the missing
    // file must give the same error as the others, not one about opening it.
    for (const QString &name : {QStringLiteral("backup.json"), QStringLiteral("backup.xybk.txt"),
                                QStringLiteral("backup.XYBK"), QStringLiteral("no-such-file.zip")}) {
        const QString path = f.dir.filePath(name);
        if (!name.startsWith(QLatin1String("no-such"))) QVERIFY(QFile::copy(good, path));
        try {
            waitForRethrow(f.bloc->importData(path));
            QFAIL(qPrintable(name + QStringLiteral(" was imported")));
        } catch (const ChatBackupWrongFile &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("请选择.xybk 格式的备份文件"));
        } catch (const std::exception &e) {
            QFAIL(qPrintable(name + QStringLiteral(": ") + QString::fromUtf8(e.what())));
        }
        QCOMPARE(sessionIds(), before);
    }
    // The same content under its proper name is accepted, and the count grows by one: the working
    // session is renumbered, not added.
    waitForRethrow(f.bloc->importData(good));
    QCOMPARE(sessionIds().size(), before.size() + 1);
}

void TstAiChatImport::backupRoundTripIntoFreshStore() {
    QString backupPath;
    QList<QPair<QString, QStringList>> expected;  // title -> contents, oldest session first
    // Declared outside the first fixture's block, so the backup file outlives the store it was
    // written from.
    QTemporaryDir backups;
    {
        ChatFixture f;
        QVERIFY(f.start());
        // Only the working session: said as such, and no file written.
        bool nothing = false;
        try {
            waitForRethrow(ChatBackup::writeBackup(f.services(), backups.path(), f.bloc->sessionId()));
        } catch (const NothingToBackUp &e) {
            nothing = QString::fromUtf8(e.what()) == QStringLiteral("当前没有需要备份的记录!");
        }
        QVERIFY(nothing);
        // Accepts both outcomes: the backup folder was not created at all, or it exists and has no
        // files in it.
        QVERIFY(QDir(backups.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty() ||
                QDir(backups.filePath(ChatBackup::kFolderName)).entryList(QDir::Files).isEmpty());
        for (const QString &title : {QStringLiteral("甲"), QStringLiteral("乙")}) {
            f.bloc->askSystem(title + QStringLiteral("问"));
            // The 7 and 8 come back at the end as cost and multiple of the restored answer.
            f.saveLast(answerMessage(title + QStringLiteral("答"), 7, 8));
            waitForRethrow(f.bloc->saveSessionAndNewSession(title));
            // Waits for the greeting before the next question is asked, so that the second
            // session's rows are in the order greeting, question, answer.
            QTRY_COMPARE(f.live().size(), 1);  // the new conversation's greeting
        }
        for (qint64 id : {0, 1}) {
            QStringList contents;
            for (const MessagePo &m : waitForRethrow(testLocalDb().messageDao().search(id))) contents << m.content;
            expected.append({id == 0 ? QStringLiteral("甲") : QStringLiteral("乙"), contents});
        }
        QCOMPARE(expected.at(1).second.size(), 3);  // the greeting, the question, the answer
        const QList<Message> loaded = waitForRethrow(f.bloc->loadSessionMessages(1));
        QCOMPARE(loaded.size(), 3);
        QCOMPARE(loaded.at(2).content, expected.at(1).second.at(2));
        // Goes into the working session, which the backup must skip; the count of three sessions
        // after the import would be four if it were included.
        f.bloc->askSystem(QStringLiteral("不备份"));
        backupPath = waitForRethrow(ChatBackup::writeBackup(f.services(), backups.path(), f.bloc->sessionId()));
        QVERIFY(QFileInfo(backupPath).fileName().startsWith(QStringLiteral("星屿备份")));
        QVERIFY(backupPath.endsWith(QStringLiteral(".xybk")));
        QCOMPARE(QFileInfo(backupPath).dir().dirName(), QStringLiteral("星屿备份"));
        QCOMPARE(QDir(QFileInfo(backupPath).path()).entryList(QDir::Files).size(), 1);  // nothing left aside
        const QByteArray text = [&] {
            QFile file(backupPath);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        // Pins the file's layout: sessions come before messages, the oldest session is first, and
        // no spaces are written between the tokens.
        QVERIFY(text.startsWith("{\"sessions\":[{\"id\":0,\"title\":"));
        QVERIFY(text.contains("\"messages\":[{\"id\":"));
    }
    ChatFixture fresh;
    QVERIFY(fresh.start());
    waitForRethrow(fresh.bloc->importData(backupPath));
    const QList<SessionPo> sessions = fresh.bloc->state().sessions;  // newest first
    // The two restored sessions plus the fresh store's own working session.
    QCOMPARE(sessions.size(), 3);
    QCOMPARE(sessions.first().id, fresh.bloc->sessionId());
    for (int i = 0; i < expected.size(); ++i) {
        // The expected list is oldest first and the state newest first, so the index runs
        // backwards: i = 0 reads index 2, i = 1 reads index 1, and index 0 is the working session.
        const SessionPo &s = sessions.at(sessions.size() - 1 - i);
        QCOMPARE(s.title, expected.at(i).first);
        QStringList contents;
        const QList<MessagePo> rows = waitForRethrow(testLocalDb().messageDao().search(s.id));
        for (const MessagePo &m : rows) contents << m.content;
        QCOMPARE(contents, expected.at(i).second);
        QCOMPARE(rows.last().cost, 7);
        QCOMPARE(rows.last().multiple, 8);
    }
}

QTEST_GUILESS_MAIN(TstAiChatImport)
#include "tst_ai_chat_import.moc"
#include "support/process_services.h"
