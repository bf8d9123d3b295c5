// Session operations and the backup round trip on a real SQLite file.
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

#include "ai_chat/logic/chat_backup.h"
#include "ai_chat/repository/auto_code/auto_code_steps.h"
#include "authentication/user/user_bloc.h"
#include "chat_fixture.h"

namespace {

QList<qint64> sessionIds() {
    QList<qint64> ids;
    for (const SessionPo &s : waitForRethrow(LocalDb::instance().sessionDao().queryAll())) ids << s.id;
    return ids;
}

MessagePo row(qint64 sessionId, const QString &content, qint64 createAt, int type = 0) {
    MessagePo m = MessagePo::i({.content = content, .sessionId = sessionId, .type = type}, createAt);
    return m;
}

// A store whose working session has id 12 (sessions 3 and 12, one message each).
void fillStoreWithWorkingTwelve() {
    SessionDao &sessions = LocalDb::instance().sessionDao();
    waitForRethrow(sessions.insert(SessionPo{3, QStringLiteral("旧会话"), QStringLiteral("d"), 1000}));
    waitForRethrow(sessions.insert(SessionPo{12, QStringLiteral("临时会话"), QString(), 2000}));
    waitForRethrow(LocalDb::instance().messageDao().insert(row(12, QStringLiteral("正在聊"), 2100)));
}

QByteArray backupWithFiveAndNine(const QString &secondMessage) {
    ChatBackupData data;
    data.sessions = {SessionPo{5, QStringLiteral("五"), QStringLiteral("d5"), 500},
                     SessionPo{9, QStringLiteral("九"), QStringLiteral("d9"), 900}};
    data.messages = {row(5, QStringLiteral("五问"), 510), row(5, QStringLiteral("五答"), 520, 1),
                     row(9, secondMessage, 910)};
    for (qsizetype i = 0; i < data.messages.size(); ++i) data.messages[i].id = 100 + i;
    return ChatBackup::encode(data);
}

}  // namespace

class TstAiChatSessions : public QObject {
    Q_OBJECT
private slots:
    void firstStartMakesWorkingSessionZeroAndGreets();
    void deleteKeepsTheLastMessage();
    void clearToMessageQuestion();
    void selectTwiceUnselects();
    void saveWithOnlySystemMessagesDoesNothing();
    void saveThenContinueAndDeleteSessions();
    void continuedSessionStaysAsSaved();
    void importRenumbersAboveWorkingSession();
    void importFailingHalfWayChangesNothing();
    void importRefusesOtherFilesBeforeReading();
    void backupRoundTripIntoFreshStore();
    void updateConfigIsStored();
    void greetingFollowsTheNewMode_data();
    void greetingFollowsTheNewMode();
    void greetingsBeforeInitWaitForTheWorkingSession();
};

void TstAiChatSessions::firstStartMakesWorkingSessionZeroAndGreets() {
    ChatFixture f;
    QVERIFY(f.start());
    QCOMPARE(f.bloc->sessionId(), qint64(0));
    QCOMPARE(f.bloc->state().sessions.size(), 1);
    QCOMPARE(f.bloc->state().sessions.first().title, QStringLiteral("临时会话"));
    f.bloc->sayHello();
    QCOMPARE(f.live().size(), 1);
    QCOMPARE(f.last().content, AiChatBloc::kHelloText);
    f.bloc->sayHello();  // only into an empty conversation
    QCOMPARE(f.live().size(), 1);
    QCOMPARE(f.storedRows().size(), 1);
}

void TstAiChatSessions::deleteKeepsTheLastMessage() {
    ChatFixture f;
    QVERIFY(f.start());
    f.bloc->askSystem(QStringLiteral("一"));
    f.bloc->delete_(f.last());
    QCOMPARE(f.live().size(), 1);
    QVERIFY(f.toasts->texts().contains(QStringLiteral("最少留一个消息吧!")));

    f.bloc->askSystem(QStringLiteral("二"));
    f.bloc->delete_(f.last());
    QCOMPARE(f.live().size(), 1);
    QTRY_COMPARE(f.storedRows().size(), 1);
    QCOMPARE(f.storedRows().first().content, QStringLiteral("一"));
}

void TstAiChatSessions::clearToMessageQuestion() {
    ChatFixture f;
    QVERIFY(f.start());
    f.bloc->system(QStringLiteral("欢迎"));
    f.bloc->askSystem(QStringLiteral("问"));
    f.saveLast(answerMessage(QStringLiteral("答")));
    const QList<Message> all = f.live();

    QCOMPARE(waitForRethrow(f.bloc->clearToMessageQuestion(all.first())), std::optional<Message>());
    QCOMPARE(f.live(), all);
    QCOMPARE(f.storedRows().size(), 3);

    const std::optional<Message> question = waitForRethrow(f.bloc->clearToMessageQuestion(all.last()));
    QVERIFY(question);
    QCOMPARE(question->content, QStringLiteral("问"));
    QCOMPARE(f.live().size(), 1);
    QCOMPARE(f.storedRows().size(), 1);
    QCOMPARE(waitForRethrow(f.bloc->clearToMessageQuestion(Message::ask(QStringLiteral("不在")))),
             std::optional<Message>());
}

void TstAiChatSessions::selectTwiceUnselects() {
    ChatFixture f;
    QVERIFY(f.start());
    f.bloc->askSystem(QStringLiteral("a"));
    f.bloc->askSystem(QStringLiteral("b"));
    f.bloc->select(f.live().at(1));
    f.bloc->select(f.live().at(0));
    QCOMPARE(f.bloc->state().selects, (QList<int>{1, 0}));
    const QList<Message> selected = f.bloc->state().selectedMessages();  // in conversation order
    QCOMPARE(selected.size(), 2);
    QCOMPARE(selected.at(0).generateId, f.live().at(0).generateId);
    QCOMPARE(f.bloc->state().selects, (QList<int>{1, 0}));  // the record is left as it is
    f.bloc->select(f.live().at(1));
    f.bloc->select(f.live().at(0));
    QVERIFY(f.bloc->state().selects.isEmpty());
    QVERIFY(f.bloc->state().selectMode);
    f.bloc->cancelSelect();
    QVERIFY(!f.bloc->state().selectMode);
}

void TstAiChatSessions::saveWithOnlySystemMessagesDoesNothing() {
    ChatFixture f;
    QVERIFY(f.start());
    f.bloc->sayHello();
    const AiChatState before = f.bloc->state();
    waitForRethrow(f.bloc->saveSessionAndNewSession(QStringLiteral("标题")));
    QCOMPARE(f.bloc->sessionId(), qint64(0));
    QCOMPARE(sessionIds(), QList<qint64>{0});
    QCOMPARE(f.live().size(), before.session.messages.size());
}

void TstAiChatSessions::saveThenContinueAndDeleteSessions() {
    ChatFixture f;
    QVERIFY(f.start());
    f.bloc->askSystem(QStringLiteral("第一问"));
    waitForRethrow(f.bloc->saveSessionAndNewSession(QStringLiteral("第一次")));
    QCOMPARE(f.bloc->sessionId(), qint64(1));
    QCOMPARE(f.bloc->state().sessions.first().title, QStringLiteral("临时会话"));
    QCOMPARE(f.bloc->state().sessions.at(1).title, QStringLiteral("第一次"));
    QCOMPARE(f.bloc->state().sessions.at(1).description, QStringLiteral("第一问"));
    QTRY_COMPARE(f.live().size(), 1);  // the greeting of the new conversation

    const QList<Message> saved = [] {
        QList<Message> out;
        for (const MessagePo &po : waitForRethrow(LocalDb::instance().messageDao().search(0))) out << fromMessagePo(po);
        return out;
    }();
    waitForRethrow(f.bloc->useSession(saved));
    QCOMPARE(f.live().size(), 1);
    QCOMPARE(f.storedRows().first().content, QStringLiteral("第一问"));
    QCOMPARE(waitForRethrow(LocalDb::instance().messageDao().search(0)).size(), 1);  // saved session untouched

    waitForRethrow(f.bloc->editSessionTitle(0, QStringLiteral("改名")));
    QCOMPARE(f.bloc->state().sessions.at(1).title, QStringLiteral("改名"));
    waitForRethrow(f.bloc->deleteSession(0));
    QCOMPARE(sessionIds(), QList<qint64>{1});
    QVERIFY(waitForRethrow(LocalDb::instance().messageDao().search(0)).isEmpty());
    QCOMPARE(f.bloc->state().sessions.size(), 1);
}

// Continuing a saved session works on copies: deleting one, regenerating an answer or editing a
// page answer in the chat page never reaches the saved rows, now or after a restart.
void TstAiChatSessions::continuedSessionStaysAsSaved() {
    ChatFixture f;
    QVERIFY(f.start());
    AutoCodeSteps::setSupportDir(f.dir.path());
    f.bloc->askSystem(QStringLiteral("问一"));
    f.saveLast(answerMessage(QStringLiteral("答一")));
    f.bloc->askSystem(QStringLiteral("问二"));
    f.saveLast(answerMessage(QStringLiteral("答二")));
    waitForRethrow(f.bloc->saveSessionAndNewSession(QStringLiteral("存档")));
    MessageDao &dao = LocalDb::instance().messageDao();
    const QList<MessagePo> saved = waitForRethrow(dao.search(0));
    QCOMPARE(saved.size(), 4);
    QList<Message> messages;
    for (const MessagePo &po : saved) messages << fromMessagePo(po);

    waitForRethrow(f.bloc->useSession(messages));
    QCOMPARE(f.live().size(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        QCOMPARE(f.live().at(i).content, saved.at(i).content);
        QCOMPARE(f.live().at(i).id, qint64(-1));
        QVERIFY(!f.live().at(i).generateId.isEmpty());
        QVERIFY(f.live().at(i).generateId != saved.at(i).generateId);
    }
    const QList<MessagePo> copies = f.storedRows();
    QCOMPARE(copies.size(), 4);
    for (const MessagePo &copy : copies) QVERIFY(copy.id > saved.last().id);

    waitForRethrow(f.bloc->changeMessage(f.live().at(1).copyWith({.content = QStringLiteral("改过的答一")})));
    QCOMPARE(f.storedRows().at(1).content, QStringLiteral("改过的答一"));
    const std::optional<Message> question = waitForRethrow(f.bloc->clearToMessageQuestion(f.live().at(3)));
    QVERIFY(question);
    QCOMPARE(question->content, QStringLiteral("问二"));
    f.bloc->delete_(f.live().first());
    QCOMPARE(f.live().size(), 1);
    QTRY_COMPARE(f.storedRows().size(), 1);
    QCOMPARE(waitForRethrow(dao.search(0)), saved);

    // After a restart the saved session still holds its four rows and the chat page its one copy.
    const qint64 working = f.bloc->sessionId();
    f.bloc.reset();
    waitForRethrow(LocalDb::instance().closeDb());
    waitForRethrow(LocalDb::instance().open(f.dbPath()));
    f.bloc = std::make_unique<AiChatBloc>(f.services(), f.repository.get());
    waitForRethrow(f.bloc->init());
    QCOMPARE(f.bloc->sessionId(), working);
    QCOMPARE(waitForRethrow(LocalDb::instance().messageDao().search(0)), saved);  // a new data-access object
    QCOMPARE(f.live().size(), 1);
    QCOMPARE(f.live().first().content, QStringLiteral("改过的答一"));
}

void TstAiChatSessions::importRenumbersAboveWorkingSession() {
    ChatFixture f;
    QVERIFY(f.start());
    waitForRethrow(LocalDb::instance().sessionDao().deleteById(0));
    fillStoreWithWorkingTwelve();
    const QString file = f.dir.filePath("in.xybk");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(backupWithFiveAndNine(QStringLiteral("九问")));
    out.close();

    waitForRethrow(f.bloc->importData(file));
    QCOMPARE(f.bloc->sessionId(), qint64(15));
    QCOMPARE(sessionIds(), (QList<qint64>{15, 14, 13, 3}));
    QCOMPARE(f.bloc->state().sessions.first().id, qint64(15));
    MessageDao &dao = LocalDb::instance().messageDao();
    QCOMPARE(waitForRethrow(dao.search(15)).first().content, QStringLiteral("正在聊"));
    const QList<MessagePo> five = waitForRethrow(dao.search(13));
    QCOMPARE(five.size(), 2);
    QCOMPARE(five.at(0).content, QStringLiteral("五问"));
    QCOMPARE(five.at(1).content, QStringLiteral("五答"));
    QCOMPARE(waitForRethrow(dao.search(14)).first().content, QStringLiteral("九问"));
}

void TstAiChatSessions::importFailingHalfWayChangesNothing() {
    ChatFixture f;
    QVERIFY(f.start());
    waitForRethrow(LocalDb::instance().sessionDao().deleteById(0));
    fillStoreWithWorkingTwelve();
    QSqlQuery q(LocalDb::instance().database());
    QVERIFY(
        q.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON chat_message WHEN NEW.content = 'boom' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QString file = f.dir.filePath("bad.xybk");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(backupWithFiveAndNine(QStringLiteral("boom")));  // session 5 goes in, session 9 fails
    out.close();

    QVERIFY_THROWS_EXCEPTION(std::exception, waitForRethrow(f.bloc->importData(file)));
    QCOMPARE(sessionIds(), (QList<qint64>{12, 3}));
    QCOMPARE(waitForRethrow(LocalDb::instance().messageDao().queryAll()).size(), 1);

    // A bad message record after good ones: found while writing, and everything is rolled back.
    ChatBackupData late;
    late.sessions = {SessionPo{5, QStringLiteral("五"), QStringLiteral("d5"), 500}};
    late.messages = {row(5, QStringLiteral("五问"), 510), row(5, QStringLiteral("五答"), 520, 1)};
    QByteArray lateText = ChatBackup::encode(late);
    lateText.replace("\"content\":\"五答\"", "\"content\":5");
    QFile lateFile(f.dir.filePath("late.xybk"));
    QVERIFY(lateFile.open(QIODevice::WriteOnly));
    lateFile.write(lateText);
    lateFile.close();
    QVERIFY_THROWS_EXCEPTION(ChatBackupError, waitForRethrow(f.bloc->importData(lateFile.fileName())));
    QCOMPARE(sessionIds(), (QList<qint64>{12, 3}));
    QCOMPARE(waitForRethrow(LocalDb::instance().messageDao().queryAll()).size(), 1);

    QFile junk(f.dir.filePath("junk.xybk"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("{\"sessions\": [{\"id\": 1}], \"messages\": []}");
    junk.close();
    QVERIFY_THROWS_EXCEPTION(ChatBackupError, waitForRethrow(f.bloc->importData(junk.fileName())));
    QCOMPARE(sessionIds(), (QList<qint64>{12, 3}));
}

// Only ".xybk" files are restored, and the name is checked before the file is opened.
void TstAiChatSessions::importRefusesOtherFilesBeforeReading() {
    ChatFixture f;
    QVERIFY(f.start());
    f.bloc->askSystem(QStringLiteral("问"));
    waitForRethrow(f.bloc->saveSessionAndNewSession(QStringLiteral("存档")));
    const QString good = waitForRethrow(ChatBackup::writeBackup(f.services(), f.dir.path(), f.bloc->sessionId()));
    const QList<qint64> before = sessionIds();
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
    waitForRethrow(f.bloc->importData(good));
    QCOMPARE(sessionIds().size(), before.size() + 1);
}

void TstAiChatSessions::backupRoundTripIntoFreshStore() {
    QString backupPath;
    QList<QPair<QString, QStringList>> expected;  // title -> contents, oldest session first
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
        QVERIFY(QDir(backups.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty() ||
                QDir(backups.filePath(ChatBackup::kFolderName)).entryList(QDir::Files).isEmpty());
        for (const QString &title : {QStringLiteral("甲"), QStringLiteral("乙")}) {
            f.bloc->askSystem(title + QStringLiteral("问"));
            f.saveLast(answerMessage(title + QStringLiteral("答"), 7, 8));
            waitForRethrow(f.bloc->saveSessionAndNewSession(title));
            QTRY_COMPARE(f.live().size(), 1);  // the new conversation's greeting
        }
        for (qint64 id : {0, 1}) {
            QStringList contents;
            for (const MessagePo &m : waitForRethrow(LocalDb::instance().messageDao().search(id)))
                contents << m.content;
            expected.append({id == 0 ? QStringLiteral("甲") : QStringLiteral("乙"), contents});
        }
        QCOMPARE(expected.at(1).second.size(), 3);  // the greeting, the question, the answer
        const QList<Message> loaded = waitForRethrow(f.bloc->loadSessionMessages(1));
        QCOMPARE(loaded.size(), 3);
        QCOMPARE(loaded.at(2).content, expected.at(1).second.at(2));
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
        QVERIFY(text.startsWith("{\"sessions\":[{\"id\":0,\"title\":"));
        QVERIFY(text.contains("\"messages\":[{\"id\":"));
    }
    ChatFixture fresh;
    QVERIFY(fresh.start());
    waitForRethrow(fresh.bloc->importData(backupPath));
    const QList<SessionPo> sessions = fresh.bloc->state().sessions;  // newest first
    QCOMPARE(sessions.size(), 3);
    QCOMPARE(sessions.first().id, fresh.bloc->sessionId());
    for (int i = 0; i < expected.size(); ++i) {
        const SessionPo &s = sessions.at(sessions.size() - 1 - i);
        QCOMPARE(s.title, expected.at(i).first);
        QStringList contents;
        const QList<MessagePo> rows = waitForRethrow(LocalDb::instance().messageDao().search(s.id));
        for (const MessagePo &m : rows) contents << m.content;
        QCOMPARE(contents, expected.at(i).second);
        QCOMPARE(rows.last().cost, 7);
        QCOMPARE(rows.last().multiple, 8);
    }
}

void TstAiChatSessions::updateConfigIsStored() {
    ChatFixture f;
    QVERIFY(f.start());
    waitForRethrow(f.bloc->updateConfig(10, std::nullopt, 1000, 0.3));
    QCOMPARE(f.bloc->state().openAiConfig.contextSize, 10);
    QCOMPARE(f.bloc->state().openAiConfig.maxTokens, 1000);
    const QJsonObject stored =
        QJsonDocument::fromJson(f.prefs->getString(AiChatBloc::kSaveOpenAiConfigKey).toUtf8()).object();
    QCOMPARE(OpenAiConfig::fromJson(stored), f.bloc->state().openAiConfig);

    // A new controller starts from the stored settings.
    AiChatBloc again(f.services(), f.repository.get());
    waitForRethrow(again.init());
    QCOMPARE(again.state().openAiConfig.temperature, 0.3);
}

void TstAiChatSessions::greetingFollowsTheNewMode_data() {
    QTest::addColumn<bool>("save");     // "保存消息" instead of "清空"
    QTest::addColumn<bool>("awaited");  // the caller waits for the store before it toggles
    QTest::addColumn<bool>("appBefore");
    QTest::newRow("清空, ravo on") << false << false << false;
    QTest::newRow("清空 awaited, ravo off") << false << true << true;
    QTest::newRow("保存消息, ravo off") << true << false << true;
    QTest::newRow("保存消息 awaited, ravo on") << true << true << false;
}

// The "ravo" toggle clears (or saves) the page, then switches the mode: the new page greets in the
// new mode, whether the caller waited for the store or not.
void TstAiChatSessions::greetingFollowsTheNewMode() {
    QFETCH(bool, save);
    QFETCH(bool, awaited);
    QFETCH(bool, appBefore);
    ChatFixture f;
    QVERIFY(f.start());
    UserBloc user(f.repository.get());
    waitForRethrow(user.init(VisitorState{}));
    if (appBefore != common(user.state()).useApp) user.toggleUseApp();
    f.bloc->askSystem(QStringLiteral("一个问题"));

    QCoro::Task<> step = save ? f.bloc->saveSessionAndNewSession(QStringLiteral("标题")) : f.bloc->clear();
    if (awaited) waitForRethrow(std::move(step));
    user.toggleUseApp();
    if (!awaited) waitForRethrow(std::move(step));

    QTRY_COMPARE(f.live().size(), 1);
    const bool app = !appBefore;
    QCOMPARE(f.last().subType, app ? Message::kSubTypeAutoCodeHello : 0);
    QCOMPARE(f.last().content.startsWith(QStringLiteral("试试发送")), app);
    QCOMPARE(f.storedRows().size(), 1);
    QCOMPARE(f.storedRows().first().subType, f.last().subType);
}

// A login can answer before the store is read: the greetings it asks for wait for the working
// session, instead of landing in session 0 (a saved one by then) or in a conversation that has messages.
void TstAiChatSessions::greetingsBeforeInitWaitForTheWorkingSession() {
    ChatFixture f;
    QVERIFY(f.start());
    f.bloc->askSystem(QStringLiteral("第一问"));
    waitForRethrow(f.bloc->saveSessionAndNewSession(QStringLiteral("第一次")));
    for (int restart = 0; restart < 2; ++restart) {
        f.bloc = std::make_unique<AiChatBloc>(f.services(), f.repository.get());
        f.bloc->sayHello();
        f.bloc->sayNoKey();
        QVERIFY(f.live().isEmpty());
        waitForRethrow(f.bloc->init());
        QCOMPARE(f.bloc->sessionId(), qint64(1));
        // The second start finds the greetings of the first and adds only the notice again.
        QCOMPARE(f.live().size(), restart == 0 ? 2 : 3);
        QCOMPARE(f.live().first().content, AiChatBloc::kHelloText);
        QCOMPARE(f.last().content, QStringLiteral("当前你处于私有模式，需要密钥才能对话，点击 这里 配置。"));
        QCOMPARE(waitForRethrow(f.bloc->loadSessionMessages(0)).size(), 1);
        QCOMPARE(waitForRethrow(f.bloc->loadSessionMessages(1)).size(), f.live().size());
    }
}

QTEST_GUILESS_MAIN(TstAiChatSessions)
#include "tst_ai_chat_sessions.moc"
