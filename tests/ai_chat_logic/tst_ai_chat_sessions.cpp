// Session operations on a real SQLite file.
#include <QtTest>

#include "ai_chat/logic/chat_backup.h"
#include "ai_chat/logic/partial_answer_row.h"
#include "ai_chat/repository/auto_code/auto_code_context.h"
#include "authentication/user/user_bloc.h"
#include "chat_fixture.h"

namespace {

// Drives an AiChatBloc through saving, continuing, clearing and deleting conversations, and
// compares the state it holds in memory with the rows read back from the database. The tests build
// their own ChatFixture and call start() before using the bloc. Saving is the pivot: working
// session 0 becomes a saved session and the working id moves to 1, so later steps read session 0
// through the message DAO to see whether the archive changed. Tasks are run to their end with
// waitForRethrow; where an effect may land after the call, the check polls with QTRY_COMPARE. A
// full restart drops the bloc, closes and reopens the database, then builds a new bloc and runs
// init().
QList<qint64> sessionIds() {
    QList<qint64> ids;
    for (const SessionPo &s : waitForRethrow(testLocalDb().sessionDao().queryAll())) ids << s.id;
    return ids;
}

}  // namespace

// Qt Test runs the private slots in the order declared here, so a new test has to be declared as a
// private slot to run at all.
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
    void cutOffAnswerOfASavedSessionIsFinished();
    void updateConfigIsStored();
    // The _data suffix ties this slot to the test of the same name, which then runs once per row
    // it adds.
    void greetingFollowsTheNewMode_data();
    void greetingFollowsTheNewMode();
    void greetingsBeforeInitWaitForTheWorkingSession();
};

void TstAiChatSessions::firstStartMakesWorkingSessionZeroAndGreets() {
    ChatFixture f;
    // QVERIFY returns from the test when it fails, so the steps below do not run on a fixture that
    // did not start.
    QVERIFY(f.start());
    // Zero is a real session id here, so it cannot be used to mean that there is no session.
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

// Tries the delete twice: with one message it is refused with a toast, with two it goes through
// and leaves the older one.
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
    // The delete is not awaited: the live list has changed by the time the call returns, while the
    // stored row may go later, so the store is polled.
    QTRY_COMPARE(f.storedRows().size(), 1);
    QCOMPARE(f.storedRows().first().content, QStringLiteral("一"));
}

// Takes back an answer together with its question: of the three messages here, asking for the
// answer removes two and hands the question back. A message with no question to return gives an
// empty optional and removes nothing.
void TstAiChatSessions::clearToMessageQuestion() {
    ChatFixture f;
    QVERIFY(f.start());
    // A system message comes first so that the conversation holds a message with no question
    // before it.
    f.bloc->system(QStringLiteral("欢迎"));
    f.bloc->askSystem(QStringLiteral("问"));
    f.saveLast(answerMessage(QStringLiteral("答")));
    // Copied into a plain list because the live list shrinks below, while both targets and the
    // comparison need the messages as they were.
    const QList<Message> all = f.live().toList();

    QCOMPARE(waitForRethrow(f.bloc->clearToMessageQuestion(all.first())), std::optional<Message>());
    QCOMPARE(f.live().toList(), all);
    QCOMPARE(f.storedRows().size(), 3);

    const std::optional<Message> question = waitForRethrow(f.bloc->clearToMessageQuestion(all.last()));
    // Must come before the dereference: an empty optional would be undefined behaviour there.
    QVERIFY(question);
    QCOMPARE(question->content, QStringLiteral("问"));
    QCOMPARE(f.live().size(), 1);
    QCOMPARE(f.storedRows().size(), 1);
    // A message that is not in the conversation at all is handled like one without a question.
    QCOMPARE(waitForRethrow(f.bloc->clearToMessageQuestion(Message::ask(QStringLiteral("不在")))),
             std::optional<Message>());
}

// Selection is a list of message indexes in the order they were picked, and picking an index again
// takes it out.
void TstAiChatSessions::selectTwiceUnselects() {
    ChatFixture f;
    QVERIFY(f.start());
    f.bloc->askSystem(QStringLiteral("a"));
    f.bloc->askSystem(QStringLiteral("b"));
    f.bloc->select(f.live().at(1));
    f.bloc->select(f.live().at(0));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(f.bloc->state().selects, (QList<int>{1, 0}));
    const QList<Message> selected = f.bloc->state().selectedMessages();  // in conversation order
    QCOMPARE(selected.size(), 2);
    // Message 1 was picked first, so finding message 0 in front proves that the result is not in
    // picking order.
    QCOMPARE(selected.at(0).generateId, f.live().at(0).generateId);
    QCOMPARE(f.bloc->state().selects, (QList<int>{1, 0}));  // the record is left as it is
    f.bloc->select(f.live().at(1));
    f.bloc->select(f.live().at(0));
    QVERIFY(f.bloc->state().selects.isEmpty());
    // Emptying the selection does not leave select mode; that takes cancelSelect().
    QVERIFY(f.bloc->state().selectMode);
    f.bloc->cancelSelect();
    QVERIFY(!f.bloc->state().selectMode);
}

// The greeting does not count as something to save, so no session is added and the working id
// stays 0.
void TstAiChatSessions::saveWithOnlySystemMessagesDoesNothing() {
    ChatFixture f;
    QVERIFY(f.start());
    f.bloc->sayHello();
    // Held by value, so it keeps the message count from before the save for the last check.
    const AiChatState before = f.bloc->state();
    waitForRethrow(f.bloc->saveSessionAndNewSession(QStringLiteral("标题")));
    QCOMPARE(f.bloc->sessionId(), qint64(0));
    QCOMPARE(sessionIds(), QList<qint64>{0});
    QCOMPARE(f.live().size(), before.session.messages.size());
}

// Walks one conversation through its whole life: saved as session 0, continued in session 1,
// renamed, then deleted.
void TstAiChatSessions::saveThenContinueAndDeleteSessions() {
    ChatFixture f;
    QVERIFY(f.start());
    f.bloc->askSystem(QStringLiteral("第一问"));
    waitForRethrow(f.bloc->saveSessionAndNewSession(QStringLiteral("第一次")));
    QCOMPARE(f.bloc->sessionId(), qint64(1));
    // The new working session is listed first and the saved one moves to index 1, although its id
    // is 0.
    QCOMPARE(f.bloc->state().sessions.first().title, QStringLiteral("临时会话"));
    QCOMPARE(f.bloc->state().sessions.at(1).title, QStringLiteral("第一次"));
    // The description shown for a saved session is the text of its question.
    QCOMPARE(f.bloc->state().sessions.at(1).description, QStringLiteral("第一问"));
    QTRY_COMPARE(f.live().size(), 1);  // the greeting of the new conversation

    const QList<Message> saved = [] {
        QList<Message> out;
        for (const MessagePo &po : waitForRethrow(testLocalDb().messageDao().search(0))) out << fromMessagePo(po);
        return out;
    }();
    // Replaces the greeting instead of adding to it: the live size stays 1, but the stored message
    // is now the question.
    waitForRethrow(f.bloc->useSession(saved));
    QCOMPARE(f.live().size(), 1);
    QCOMPARE(f.storedRows().first().content, QStringLiteral("第一问"));
    QCOMPARE(waitForRethrow(testLocalDb().messageDao().search(0)).size(), 1);  // saved session untouched

    // The argument is the session id, not the list index: id 0 is the entry at index 1.
    waitForRethrow(f.bloc->editSessionTitle(0, QStringLiteral("改名")));
    QCOMPARE(f.bloc->state().sessions.at(1).title, QStringLiteral("改名"));
    waitForRethrow(f.bloc->deleteSession(0));
    QCOMPARE(sessionIds(), QList<qint64>{1});
    // Deleting a session also takes its messages, so none are left behind under an id without a
    // session.
    QVERIFY(waitForRethrow(testLocalDb().messageDao().search(0)).isEmpty());
    QCOMPARE(f.bloc->state().sessions.size(), 1);
}

// Continuing a saved session works on copies: deleting one, regenerating an answer or editing a
// page answer in the chat page never reaches the saved rows, now or after a restart.
void TstAiChatSessions::continuedSessionStaysAsSaved() {
    ChatFixture f;
    QVERIFY(f.start());
    f.bloc->askSystem(QStringLiteral("问一"));
    f.saveLast(answerMessage(QStringLiteral("答一")));
    f.bloc->askSystem(QStringLiteral("问二"));
    f.saveLast(answerMessage(QStringLiteral("答二")));
    waitForRethrow(f.bloc->saveSessionAndNewSession(QStringLiteral("存档")));
    // Used only until the database is closed below; after reopening, the DAO is fetched again.
    MessageDao &dao = testLocalDb().messageDao();
    const QList<MessagePo> saved = waitForRethrow(dao.search(0));
    QCOMPARE(saved.size(), 4);
    QList<Message> messages;
    for (const MessagePo &po : saved) messages << fromMessagePo(po);

    waitForRethrow(f.bloc->useSession(messages));
    QCOMPARE(f.live().size(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        QCOMPARE(f.live().at(i).content, saved.at(i).content);
        // The live copies carry no row id, so they must be told apart by generateId.
        QCOMPARE(f.live().at(i).id, qint64(-1));
        QVERIFY(!f.live().at(i).generateId.isEmpty());
        // A fresh id per copy: with the saved one, the copy and the archived message could not be
        // told apart by it.
        QVERIFY(f.live().at(i).generateId != saved.at(i).generateId);
    }
    const QList<MessagePo> copies = f.storedRows();
    QCOMPARE(copies.size(), 4);
    // Row ids above the last saved one show that new rows were inserted and the saved rows were
    // not moved over.
    for (const MessagePo &copy : copies) QVERIFY(copy.id > saved.last().id);

    // The designated initializer names only the content, so the copy keeps the generateId that
    // identifies the message to change.
    waitForRethrow(f.bloc->changeMessage(f.live().at(1).copyWith({.content = QStringLiteral("改过的答一")})));
    QCOMPARE(f.storedRows().at(1).content, QStringLiteral("改过的答一"));
    // Index 3 is the second answer; it goes together with its question, which takes the
    // conversation from four messages to two.
    const std::optional<Message> question = waitForRethrow(f.bloc->clearToMessageQuestion(f.live().at(3)));
    QVERIFY(question);
    QCOMPARE(question->content, QStringLiteral("问二"));
    f.bloc->delete_(f.live().first());
    QCOMPARE(f.live().size(), 1);
    QTRY_COMPARE(f.storedRows().size(), 1);
    // Compares whole rows, so a changed mark, status or id in the archive would fail as well as a
    // changed text.
    QCOMPARE(waitForRethrow(dao.search(0)), saved);

    // After a restart the saved session still holds its four rows and the chat page its one copy.
    const qint64 working = f.bloc->sessionId();
    // The bloc goes before the database closes, so that no controller outlives the connection it
    // works on.
    f.bloc.reset();
    waitForRethrow(testLocalDb().closeDb());
    waitForRethrow(testLocalDb().open(f.dbPath()));
    f.bloc = std::make_unique<AiChatBloc>(f.services(), f.repository.get());
    waitForRethrow(f.bloc->init());
    QCOMPARE(f.bloc->sessionId(), working);
    QCOMPARE(waitForRethrow(testLocalDb().messageDao().search(0)), saved);  // a new data-access object
    QCOMPARE(f.live().size(), 1);
    QCOMPARE(f.live().first().content, QStringLiteral("改过的答一"));
}

// A saved session holding an answer a crash cut off (its row still marked unfinished) opens with
// the answer finished and the cut-off notice after it, repaired in the store once: opening it
// again, or after a restart, shows the same rows and no second notice.
void TstAiChatSessions::cutOffAnswerOfASavedSessionIsFinished() {
    ChatFixture f;
    QVERIFY(f.start());
    f.bloc->askSystem(QStringLiteral("问"));
    f.saveLast(answerMessage(QStringLiteral("答了一半")));
    waitForRethrow(f.bloc->saveSessionAndNewSession(QStringLiteral("存档")));
    MessageDao &dao = testLocalDb().messageDao();
    MessagePo cut = waitForRethrow(dao.search(0)).last();
    QCOMPARE(cut.content, QStringLiteral("答了一半"));
    // The fixture's answer was stored as finished, so the mark is written straight into the saved
    // row to get the state a crash leaves.
    cut.extraJson = PartialAnswerRow::kUnfinishedMark;
    waitForRethrow(dao.update(cut));

    const auto contents = [](const QList<Message> &messages) {
        QStringList out;
        for (const Message &m : messages) out << m.content;
        return out;
    };
    const QStringList expected{QStringLiteral("问"), QStringLiteral("答了一半"), PartialAnswerRow::kCutOffText};
    // Two starts with two opens each give four loads but one repair. The first load covers the
    // repair itself, the second its repetition, and the loads after the restart show that the
    // result came from the store.
    for (int start = 0; start < 2; ++start) {
        for (int open = 0; open < 2; ++open) {
            const QList<Message> shown = waitForRethrow(f.bloc->loadSessionMessages(0));
            QCOMPARE(contents(shown), expected);
            QCOMPARE(shown.at(1).status, MsgStatus::success);
            QVERIFY(shown.at(1).extraJson.isEmpty());
            QCOMPARE(shown.at(2).type, Message::kTypeSystem);
            const QList<MessagePo> rows = waitForRethrow(testLocalDb().messageDao().search(0));
            // Two saved messages and one notice; a repeated repair would make it four.
            QCOMPARE(rows.size(), 3);
            QVERIFY(std::none_of(rows.cbegin(), rows.cend(), PartialAnswerRow::isUnfinished));
        }
        f.bloc.reset();
        waitForRethrow(testLocalDb().closeDb());
        waitForRethrow(testLocalDb().open(f.dbPath()));
        f.bloc = std::make_unique<AiChatBloc>(f.services(), f.repository.get());
        waitForRethrow(f.bloc->init());
    }
}

void TstAiChatSessions::updateConfigIsStored() {
    ChatFixture f;
    QVERIFY(f.start());
    // The second setting is passed without a value, so this also covers an update that names only
    // some settings.
    QVERIFY(f.bloc->updateConfig(10, std::nullopt, 1000, 0.3));
    QCOMPARE(f.bloc->state().openAiConfig.contextSize, 10);
    QCOMPARE(f.bloc->state().openAiConfig.maxTokens, 1000);
    const QJsonObject stored =
        QJsonDocument::fromJson(f.prefs->getString(AiChatBloc::kSaveOpenAiConfigKey).toUtf8()).object();
    // Compares the whole configuration, so a field lost on the way to JSON and back would show
    // even if this update did not touch it.
    QCOMPARE(OpenAiConfig::fromJson(stored), f.bloc->state().openAiConfig);

    // A new controller starts from the stored settings.
    AiChatBloc again(f.services(), f.repository.get());
    waitForRethrow(again.init());
    QCOMPARE(again.state().openAiConfig.temperature, 0.3);
}

void TstAiChatSessions::greetingFollowsTheNewMode_data() {
    QTest::addColumn<bool>("save");     // "保存消息" instead of "清空"
    QTest::addColumn<bool>("awaited");  // the caller waits for the store before it toggles
    // The mode before the toggle, while the row names give the mode after it: the rows named "ravo
    // on" carry false here.
    QTest::addColumn<bool>("appBefore");
    // Four of the eight combinations are enough for every pair of columns to meet in all four
    // ways.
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
    // The mode belongs to this second bloc, built on the same services; the test does not tell the
    // chat bloc about the switch itself.
    UserBloc user(f.services(), f.repository.get());
    waitForRethrow(user.init(VisitorState{}));
    // The call flips the mode, so it may run only when the current mode differs from the wanted
    // one.
    if (appBefore != common(user.state()).useApp) user.toggleUseApp();
    // Without a question the save rows would have nothing to save and no new page would open.
    f.bloc->askSystem(QStringLiteral("一个问题"));

    // A QCoro task starts running when it is called, so in the rows that do not wait the toggle
    // can arrive while the store is still at work.
    QCoro::Task<> step = save ? f.bloc->saveSessionAndNewSession(QStringLiteral("标题")) : f.bloc->clear();
    if (awaited) {
        // A task can only be moved, not copied, hence std::move in both branches.
        waitForRethrow(std::move(step));
        user.toggleUseApp();
    } else {
        user.toggleUseApp();
        waitForRethrow(std::move(step));
    }

    QTRY_COMPARE(f.live().size(), 1);
    const bool app = !appBefore;
    // For example, the first row starts with false, so app is true and the greeting must have the
    // auto-code subtype; the second starts with true and expects 0.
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
        // Only the controller is new; the database stays open. The new bloc is built before the
        // assignment destroys the old one.
        f.bloc = std::make_unique<AiChatBloc>(f.services(), f.repository.get());
        f.bloc->sayHello();
        f.bloc->sayNoKey();
        // The two requests are held back, not shown early: the page stays empty until init() has
        // found the working session.
        QVERIFY(f.live().isEmpty());
        waitForRethrow(f.bloc->init());
        QCOMPARE(f.bloc->sessionId(), qint64(1));
        // The second start finds the greetings of the first and adds only the notice again.
        QCOMPARE(f.live().size(), restart == 0 ? 2 : 3);
        QCOMPARE(f.live().first().content, AiChatBloc::kHelloText);
        QCOMPARE(f.last().content, QStringLiteral("当前你处于私有模式，需要密钥才能对话，点击 这里 配置。"));
        // The saved session still has just its question, so neither greeting was written there.
        QCOMPARE(waitForRethrow(f.bloc->loadSessionMessages(0)).size(), 1);
        QCOMPARE(waitForRethrow(f.bloc->loadSessionMessages(1)).size(), f.live().size());
    }
}

// Provides a QCoreApplication, so the tests need no display. The moc include after it is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstAiChatSessions)
#include "tst_ai_chat_sessions.moc"
#include "support/process_services.h"
