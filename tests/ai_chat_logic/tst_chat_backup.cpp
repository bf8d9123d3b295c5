// The backup file: reading it record by record gives what a whole-document parse gives, every
// record the store can hold survives writing and reading, and the file is private and whole.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSqlQuery>
#include <QtTest>
#include <sys/stat.h>

#include "ai_chat/logic/chat_backup.h"
#include "chat_fixture.h"
#include "support/file_size_limit.h"

namespace {

// The same text read as one document, the plain way: the reference for the record-by-record reader.
std::optional<ChatBackupData> wholeDocument(const QByteArray &text) {
    // Returns nothing for any text that is not a backup, so a caller can tell a refusal from a
    // valid backup with empty lists.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonValue sessions = doc.object().value("sessions");
    const QJsonValue messages = doc.object().value("messages");
    // A missing member comes back as an undefined value, which is not an array, so absent lists
    // and lists of the wrong type are both refused here.
    if (!sessions.isArray() || !messages.isArray()) return std::nullopt;
    ChatBackupData data;
    // The record conversions report a bad field by throwing std::invalid_argument. One bad record
    // rejects the whole text, just as a syntax error does.
    try {
        for (const QJsonValue &v : sessions.toArray()) {
            if (!v.isObject()) return std::nullopt;
            data.sessions << SessionPo::fromJson(v.toObject());
        }
        for (const QJsonValue &v : messages.toArray()) {
            if (!v.isObject()) return std::nullopt;
            data.messages << MessagePo::fromJson(v.toObject());
        }
    } catch (const std::invalid_argument &) {
        return std::nullopt;
    }
    return data;
}

// A matching pair: the message's session_id is 5, the id of the session. Both are const, so rows
// that need a damaged record edit a copy.
const QByteArray kSession = "{\"id\": 5, \"title\": \"五\", \"description\": \"d\", \"create_at\": 500}";
const QByteArray kMessage =
    "{\"id\": 7, \"content\": \"问\", \"create_at\": 510, \"cost\": 3, \"session_id\": 5, \"type\": 0, \"multiple\": "
    "1, \"sub_type\": 0, \"real_context\": \"\", \"extra_json\": \"\", \"generate_id\": \"g\"}";

QByteArray backupText(const QByteArray &sessions, const QByteArray &messages) {
    return "{\"sessions\": [" + sessions + "], \"messages\": [" + messages + "]}";
}

}  // namespace

class TstChatBackup : public QObject {
    Q_OBJECT
private slots:
    // The table gives no expected result. The test asks wholeDocument() whether a row is readable
    // and what it contains, so a new row needs only its text.
    void readsWhatAWholeParseReads_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain") << backupText(kSession, kMessage + ", " + kMessage);
        QTest::newRow("empty lists") << backupText("", "");
        // The lists may come in either order, with any JSON whitespace between the tokens.
        QTest::newRow("messages first, spread over lines") << QByteArray("\r\n{\n\t\"messages\" :\n[ ") + kMessage +
                                                                  " ] ,\n \"sessions\": [\n" + kSession + "\n]\n}\n";
        // The skipped entry holds the text ]}" inside a string, so a reader that merely counts
        // brackets or stops at the first quote would lose its place.
        QTest::newRow("other entries") << QByteArray(
            "{\"version\": {\"a\": [1, \"]}\\\"\"], \"b\": null}, \"sessions\": [], \"n\": -1.5e3, \"messages\": [], "
            "\"t\": \"x\"}");
        QTest::newRow("brackets, quotes and escapes in texts") << backupText(
            "{\"id\": 1, \"title\": \"}]{[\\\"\\\\\", \"description\": \"\\u4e2d\\ud83d\\ude00\\n\\\"\", "
            "\"create_at\": 1}",
            "{\"id\": 2, \"content\": \"print(\\\"hi\\\") {[]}\\\\\", \"create_at\": 2, \"cost\": 0, \"session_id\": "
            "1, \"type\": 1, \"generate_id\": \"\\\\\\\"\"}");
        QTest::newRow("ids not yet stored") << backupText(
            "{\"id\": null, \"title\": \"t\", \"description\": \"\", \"create_at\": 1}",
            "{\"id\": null, \"content\": \"c\", \"create_at\": 2, \"cost\": 0, \"session_id\": -1, \"type\": 0}");
        // Even a second complete object after the first makes the text invalid.
        QTest::newRow("text after the object") << backupText(kSession, kMessage) + " {}";
        QTest::newRow("cut inside a message") << backupText(kSession, kMessage).chopped(30);
        QTest::newRow("cut inside a text") << backupText(kSession, kMessage).left(120);
        QTest::newRow("a record that is not an object") << backupText(kSession, "1");
        QTest::newRow("a comma too many") << backupText(kSession, kMessage + ",");
        QTest::newRow("no messages") << "{\"sessions\": [" + kSession + "]}";
        QTest::newRow("sessions not a list") << QByteArray("{\"sessions\": {}, \"messages\": []}");
        // Both lists are fine here; the fault sits in an entry that would otherwise be skipped.
        QTest::newRow("a broken other entry") << QByteArray("{\"sessions\": [], \"messages\": [], \"x\": tru}");
        // What remains is valid JSON, so it takes the record conversion, not the parser, to notice
        // the missing field.
        QTest::newRow("a message without content")
            << backupText(kSession, QByteArray(kMessage).replace("\"content\": \"问\",", ""));
        QTest::newRow("a session id that is a text")
            << backupText("{\"id\": \"5\", \"title\": \"t\", \"description\": \"\", \"create_at\": 1}", "");
        QTest::newRow("a list at the top") << QByteArray("[]");
        QTest::newRow("empty") << QByteArray();
    }
    void readsWhatAWholeParseReads() {
        QFETCH(QByteArray, text);
        const std::optional<ChatBackupData> expected = wholeDocument(text);
        try {
            // Two outcomes are allowed: decode() returns and the reference has the same data, or
            // it throws ChatBackupError and the reference is empty. Any other exception type
            // escapes the handler and fails the test.
            const ChatBackupData data = ChatBackup::decode(text);
            // Must come before the comparisons, which dereference the optional. QVERIFY2 leaves
            // the function when it is empty.
            QVERIFY2(expected, "read a text that is not a backup");
            QCOMPARE(data.sessions, expected->sessions);
            QCOMPARE(data.messages, expected->messages);
        } catch (const ChatBackupError &e) {
            QVERIFY2(!expected, e.what());
        }
    }

    // The file is one JSON object, taken whole or not at all: a member given twice (which a plain
    // parse would quietly take the last of) or a broken value in a member nobody reads is refused.
    void refusesWhatIsNotOneCleanObject_data() {
        // These rows have a table of their own because wholeDocument() cannot serve as the
        // reference: it would accept a repeated key.
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("messages twice") << QByteArray("{\"sessions\": [], \"messages\": [], \"messages\": [") +
                                               kMessage + "]}";
        QTest::newRow("another entry twice") << QByteArray("{\"x\": 1, \"sessions\": [], \"messages\": [], \"x\": 2}");
        // The rule reaches into the records too: with ids 7 and 8 both given, neither is chosen.
        QTest::newRow("a key twice in a record")
            << backupText(kSession, QByteArray(kMessage).replace("\"id\": 7,", "\"id\": 7, \"id\": 8,"));
        QTest::newRow("a bare word deep in another entry")
            << QByteArray("{\"sessions\": [], \"messages\": [], \"x\": {\"y\": [nul]}}");
    }
    void refusesWhatIsNotOneCleanObject() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(ChatBackupError, ChatBackup::decode(text));
    }

    // Every record the store can hold, a session not yet numbered (-1) included, comes back as it
    // was stored, and such a backup imports into another store.
    void everyStoredRecordRoundTrips() {
        // Kept outside the fixture, so the backup file is still there when the first store is
        // gone.
        QTemporaryDir backups;
        QString path;
        ChatBackupData stored;
        {
            ChatFixture f;
            QVERIFY(f.start());
            QSqlQuery q(testLocalDb().database());
            // Plain SQL sets the id to -1 explicitly and stores NULL in text columns, so the round
            // trip also covers empty database values.
            QVERIFY(q.exec("INSERT INTO chat_session (id, title, description, create_at) VALUES (-1, '负', NULL, 10)"));
            QVERIFY(
                q.exec("INSERT INTO chat_message (id, content, type, session_id, create_at) "
                       "VALUES (-1, NULL, 2, -1, 11)"));
            MessageDao &dao = testLocalDb().messageDao();
            // The content mixes a quote, closing brackets, a backslash, a line break and an emoji,
            // and extraJson is itself JSON. All of it must return as text and never be taken for
            // the file's own structure.
            waitForRethrow(dao.insert(MessagePo::i({.content = QStringLiteral("\"}]\\\n😀"),
                                                    .cost = 9,
                                                    .extraJson = QStringLiteral("{\"a\":[1]}"),
                                                    .generateId = QStringLiteral("g-1"),
                                                    .multiple = 8,
                                                    .realContext = QStringLiteral("r"),
                                                    .sessionId = -1,
                                                    .subType = 600,
                                                    .type = 1},
                                                   12)));
            f.bloc->askSystem(QStringLiteral("正在聊"));  // the working session is not backed up
            path = waitForRethrow(ChatBackup::writeBackup(f.services(), backups.path(), f.bloc->sessionId()));
            // Leaves out the working session just as writeBackup does, so the list holds what the
            // file should contain.
            for (const SessionPo &s : waitForRethrow(testLocalDb().sessionDao().queryAll()))
                if (s.id != f.bloc->sessionId()) stored.sessions.prepend(s);
            stored.messages = waitForRethrow(dao.search(-1));
        }
        // Guards the comparisons below: two empty lists would be equal and prove nothing.
        QCOMPARE(stored.sessions.size(), 1);
        QCOMPARE(stored.messages.size(), 2);
        const ChatBackupData read = ChatBackup::read(path);
        QCOMPARE(read.sessions, stored.sessions);
        QCOMPARE(read.messages, stored.messages);

        // A second fixture, created after the first has ended, gives the import an empty store to
        // fill.
        ChatFixture fresh;
        QVERIFY(fresh.start());
        waitForRethrow(fresh.bloc->importData(path));
        const QList<SessionPo> sessions = fresh.bloc->state().sessions;
        // The imported session and the working session of the new store.
        QCOMPARE(sessions.size(), 2);
        QCOMPARE(sessions.last().title, QStringLiteral("负"));
        // The messages are looked up by the id the session has in this store, not by the -1 it had
        // in the file.
        const QList<MessagePo> imported = waitForRethrow(testLocalDb().messageDao().search(sessions.last().id));
        QCOMPARE(imported.size(), 2);
        QCOMPARE(imported.last().content, stored.messages.last().content);
        QCOMPARE(imported.last().extraJson, stored.messages.last().extraJson);
    }

    // A thinking answer's reasoning rides in extra_json: the record keeps the design's fields (a
    // reader of them restores it whole) and a restore into a fresh folder gives the reasoning back,
    // beside a page answer's own extra data.
    void reasoningTravelsInTheBackup() {
        QTemporaryDir backups;
        QString path;
        Message thinking = answerMessage(QStringLiteral("答案是 2。"));
        // The quotes and the line break have to survive two layers of escaping: once as JSON
        // inside extra_json, and again when that text becomes a string in the file.
        thinking.reasoning = QStringLiteral("先算 1+1 \"想\"\n");
        thinking.reasoningMs = 4200;
        Message page = answerMessage(QStringLiteral("页面"));
        page.subType = Message::kSubTypeAutoCodePage;
        // The page already uses extra_json for an object of its own, so the reasoning has to share
        // the field without disturbing it.
        page.extraJson = QStringLiteral("{\"item1\":\"folder\",\"item2\":\"x\"}");
        page.reasoning = QStringLiteral("想一个页面");
        Message odd = answerMessage(QStringLiteral("旧"));
        // Here extra_json is not JSON at all, so the reasoning cannot simply be added to it as
        // another member.
        odd.extraJson = QStringLiteral("not an object");
        odd.reasoning = QStringLiteral("r");
        {
            ChatFixture f;
            QVERIFY(f.start());
            QSqlQuery q(testLocalDb().database());
            QVERIFY(q.exec("INSERT INTO chat_session (id, title, description, create_at) VALUES (-1, '想', NULL, 10)"));
            // The three messages get 21, 22 and 23, rising in list order, and the checks after the
            // import go by position.
            qint64 at = 20;
            for (const Message &m : {thinking, page, odd})
                waitForRethrow(testLocalDb().messageDao().insert(toMessagePo(m, -1, ++at)));
            path = waitForRethrow(ChatBackup::writeBackup(f.services(), backups.path(), f.bloc->sessionId()));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Read with the plain JSON parser instead of ChatBackup, to see the records as another
        // reader would find them.
        const QJsonArray records = QJsonDocument::fromJson(file.readAll()).object().value("messages").toArray();
        QCOMPARE(records.size(), 3);
        for (const QJsonValue &record : records) {
            QStringList keys = record.toObject().keys();
            QStringList design = MessagePo::jsonKeys();
            keys.sort();
            design.sort();
            // Both lists are sorted because key order does not matter. Equality catches a missing
            // field as well as an extra one, such as a separate key for the reasoning.
            QCOMPARE(keys, design);
            (void)MessagePo::fromJson(record.toObject());  // a reader of the design's records takes it
        }

        ChatFixture fresh;
        QVERIFY(fresh.start());
        waitForRethrow(fresh.bloc->importData(path));
        const QList<MessagePo> imported =
            waitForRethrow(testLocalDb().messageDao().search(fresh.bloc->state().sessions.last().id));
        QCOMPARE(imported.size(), 3);
        // Converting back to Message separates the reasoning from the extra data again.
        const Message back[3] = {fromMessagePo(imported.at(0)), fromMessagePo(imported.at(1)),
                                 fromMessagePo(imported.at(2))};
        QCOMPARE(back[0].reasoning, thinking.reasoning);
        QCOMPARE(back[0].reasoningMs, thinking.reasoningMs);
        // The answer had no extra data of its own, so nothing of the reasoning's storage may show
        // through.
        QCOMPARE(back[0].extraJson, QString());
        QCOMPARE(back[1].reasoning, page.reasoning);
        // Compared as text, so the page's object must come back character for character, not
        // merely with equal content.
        QCOMPARE(back[1].extraJson, page.extraJson);
        QCOMPARE(back[2].reasoning, odd.reasoning);
        QCOMPARE(back[2].extraJson, odd.extraJson);
    }

    // A backup is as private as the history it copies, and a disk that fills while it is written
    // leaves no file behind.
    void backupFileIsPrivateAndWhole() {
        ChatFixture f;
        QVERIFY(f.start());
        // 64 KiB of text makes the backup far larger than the 8 KiB allowed further down, so the
        // later write is certain to hit the limit.
        f.bloc->askSystem(QString(64 * 1024, QLatin1Char('x')));
        // Turns the chat into a saved session. As the working session it would be left out of the
        // backup and the file would stay small.
        waitForRethrow(f.bloc->saveSessionAndNewSession(QStringLiteral("长")));
        QTemporaryDir backups;
        const QString path = waitForRethrow(ChatBackup::writeBackup(f.services(), backups.path(), f.bloc->sessionId()));
        // Only the group and other bits are tested: none of their read or write permissions may be
        // set, whatever the owner has.
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                             QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        const QDir folder = QFileInfo(path).dir();
        // With the good file gone, anything found in the folder later must come from the failed
        // write.
        QVERIFY(QFile::remove(path));
        {
            const FileSizeLimit full(8 * 1024);
            // Without a working limit the write would succeed, and the check below would fail for
            // the wrong reason.
            QVERIFY(full.ok());
            QVERIFY_THROWS_EXCEPTION(ChatBackupError, waitForRethrow(ChatBackup::writeBackup(
                                                          f.services(), backups.path(), f.bloc->sessionId())));
        }
        // Hidden files are listed too, so a leftover temporary file with a leading dot would also
        // be found. The limit's scope has ended by this point.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A pipe or a folder named like a backup is refused before it is opened (a pipe's open would
    // wait for a writer for ever).
    void onlyARegularFileIsRead() {
        QTemporaryDir dir;
        // The name carries the proper extension, so the refusal has to come from the kind of file
        // and not from its name.
        const QString pipe = dir.filePath(QStringLiteral("pipe") + ChatBackup::kExtension);
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY_THROWS_EXCEPTION(ChatBackupError, ChatBackup::readFile(pipe));
        const QString folder = dir.filePath(QStringLiteral("folder") + ChatBackup::kExtension);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY_THROWS_EXCEPTION(ChatBackupError, ChatBackup::readFile(folder));
    }
};

QTEST_GUILESS_MAIN(TstChatBackup)
#include "tst_chat_backup.moc"
#include "support/process_services.h"
