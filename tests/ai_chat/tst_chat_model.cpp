// Messages, the session's context, the chat state and its cost estimate.
#include <QTest>
#include "support/process_services.h"

#include "ai_chat/model/ai_chat_state.h"
#include "ai_chat/model/message_po_mapping.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"

// Follows messages from their creation to the places that use them: the chat context, the database
// row and the cost estimate. Messages are values here; copyWith returns a changed copy and leaves
// the source alone, and fields not named keep their content. The context built from a session is
// what the estimate measures, so the rules on which messages count decide the price as well. The
// cost tests set a process-wide remote config, which is why each test is framed by a reset.
class TstChatModel : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each data row as well as each plain test, so the fees
    // or the switch set by one must not reach the next.
    void init() { resetTestProcess(); }
    void cleanup() { resetTestProcess(); }
    void constructorsAndCopy();
    void textForm();
    void contextFromMessages();
    void stateCopyAndSelection();
    void poMapping();
    void mayNextTokenCost_data();
    void mayNextTokenCost();
    void mayNextTokenCostOffBySwitch();
};

void TstChatModel::constructorsAndCopy() {
    const Message ask = Message::ask(QStringLiteral("问"));
    QCOMPARE(ask.type, 0);
    QCOMPARE(ask.status, MsgStatus::success);
    // Both the id and the time are -1 until the message is stored.
    QCOMPARE(ask.id, -1);
    QCOMPARE(ask.createAt, -1);
    QCOMPARE(ask.multiple, 1);
    // 36 characters is the length of a UUID with hyphens and without braces. The next check shows
    // that equal texts still get different ids.
    QCOMPARE(ask.generateId.size(), 36);
    QVERIFY(ask.generateId != Message::ask(QStringLiteral("问")).generateId);

    // Fields left out of the braces take their defaults, so the content is empty and only the
    // three named values differ.
    const Message answer = Message::answer(MsgStatus::start, {.cost = 5, .multiple = 8, .subType = 600});
    QCOMPARE(answer.type, 1);
    QCOMPARE(answer.content, QString());
    QCOMPARE(answer.cost, 5);
    QCOMPARE(answer.multiple, 8);
    QCOMPARE(answer.subType, 600);

    const Message system = Message::system(QStringLiteral("提示"), MsgStatus::error, 900);
    QCOMPARE(system.type, 2);
    QCOMPARE(system.subType, 900);

    // A failed answer stays the same row: cost, type, multiple, id and generateId survive.
    Message stored = answer;
    // The id is set on a copy, so the original answer stays available for the comparison of
    // generateId.
    stored.id = 7;
    const Message failed = stored.copyWith({.content = QStringLiteral("出错"), .status = MsgStatus::error});
    QCOMPARE(failed.status, MsgStatus::error);
    QCOMPARE(failed.content, QStringLiteral("出错"));
    QCOMPARE(failed.generateId, answer.generateId);
    QCOMPARE(failed.id, 7);
    QCOMPARE(failed.cost, 5);
    QCOMPARE(failed.multiple, 8);
    QCOMPARE(failed.subType, 600);

    // The type -1 lies outside the 0, 1 and 2 of questions, answers and system messages, and no
    // generateId is made, so the empty message can be told from a real one.
    QCOMPARE(kEmptyMessage.type, -1);
    QCOMPARE(kEmptyMessage.generateId, QString());
    QCOMPARE(kEmptyMessage.status, MsgStatus::success);
}

void TstChatModel::textForm() {
    Message m = Message::answer(MsgStatus::waiting,
                                {.content = QStringLiteral("0123456789abc"), .realContent = QStringLiteral("短")});
    // The generated id differs on each run; a fixed one makes the text predictable. The content of
    // 13 characters is cut to its first 10.
    m.generateId = QStringLiteral("g");
    QCOMPARE(m.toString(), QStringLiteral("Message{content: 0123456789, cost: 0, type: 1, status: MsgStatus.waiting, "
                                          "multiple: 1, id: -1, createAt: -1, subType: 0, realContext: 短,, "
                                          "extraJson: , generateId: g}"));
}

void TstChatModel::contextFromMessages() {
    // Questions and successful answers enter the context. The system message is left out although
    // it succeeded, as are the answers that are waiting, typing, failed or just started.
    const QList<Message> list{
        Message::ask(QStringLiteral("q1")),
        Message::answer(MsgStatus::success, {.content = QStringLiteral("a1")}),
        Message::system(QStringLiteral("tip"), MsgStatus::success),
        Message::ask(QStringLiteral("q2")),
        Message::answer(MsgStatus::waiting, {.content = QStringLiteral("streaming")}),
        Message::answer(MsgStatus::typing, {.content = QStringLiteral("typing")}),
        Message::answer(MsgStatus::error, {.content = QStringLiteral("failed")}),
        Message::answer(MsgStatus::start),
    };
    const ChatContext expected{ChatEntry::user(QStringLiteral("q1")), ChatEntry::assistant(QStringLiteral("a1")),
                               ChatEntry::user(QStringLiteral("q2"))};
    QCOMPARE(ChatSession::getContextFromMessageList(list), expected);
    const ChatSession session(list);
    QCOMPARE(session.contextApiData(), expected);
    // Only one of the eight messages is dropped here, against five in the context, so the two
    // filters are not interchangeable.
    QCOMPARE(session.realMessages().size(), 7);
    QVERIFY(!session.isEmpty());
    QVERIFY(ChatSession().isEmpty());
}

void TstChatModel::stateCopyAndSelection() {
    AiChatState state;
    // The messages land in state.session, while selects holds positions in that list, given out of
    // order on purpose for the checks below.
    state = state.copyWith(
        {.messages = MessageList(QList<Message>{Message::ask(QStringLiteral("a")), Message::ask(QStringLiteral("b")),
                                                Message::ask(QStringLiteral("c"))}),
         .selects = QList<int>{2, 0}});
    const AiChatState next = state.copyWith({.selectMode = true, .sessionMessageCost = 12});
    QCOMPARE(next.session.messages.size(), 3);
    QVERIFY(next.selectMode);
    QCOMPARE(next.sessionMessageCost, 12);
    // copyWith keeps the order of the selection as it was. The extra parentheses stop the macro
    // from splitting its arguments at the comma in the braces.
    QCOMPARE(next.selects, (QList<int>{2, 0}));

    // selectMessages also sorts the selects of the state it is called on, so the messages come in
    // chat order, a before c, whatever order they were picked in.
    const QList<Message> selected = state.selectMessages();
    QCOMPARE(state.selects, (QList<int>{0, 2}));
    QCOMPARE(selected.size(), 2);
    QCOMPARE(selected.at(0).content, QStringLiteral("a"));
    QCOMPARE(selected.at(1).content, QStringLiteral("c"));
}

void TstChatModel::poMapping() {
    Message m = Message::answer(MsgStatus::waiting, {.content = QStringLiteral("答"),
                                                     .cost = 3,
                                                     .multiple = 8,
                                                     .subType = 600,
                                                     .realContent = QStringLiteral("raw"),
                                                     .extraJson = QStringLiteral("{}")});
    const MessagePo po = toMessagePo(m, 42, 1000);
    QCOMPARE(po.id, -1);
    QCOMPARE(po.sessionId, 42);
    QCOMPARE(po.createAt, 1000);  // never stored: now
    // The same text is called realContent in the message and realContext in the row.
    QCOMPARE(po.realContext, QStringLiteral("raw"));
    QCOMPARE(po.generateId, m.generateId);

    MessagePo row = po;
    row.id = 9;
    // The status doesn't survive the round trip: the message was waiting and comes back as
    // success.
    const Message back = fromMessagePo(row);
    QCOMPARE(back.status, MsgStatus::success);
    QCOMPARE(back.id, 9);
    QCOMPARE(back.createAt, 1000);
    QCOMPARE(back.realContent, QStringLiteral("raw"));
    // Built from the first message with just the three expected differences, time, status and id,
    // so a field lost in either mapping shows up in the comparison.
    Message expected = m.copyWith({.createAt = 1000, .status = MsgStatus::success});
    expected.id = 9;
    QVERIFY(back == expected);
    QCOMPARE(toMessagePo(back, 42, 5).createAt, 1000);  // a stored time is kept
}

// In rows that expect no estimate, low and high are placeholders and are not compared.
void TstChatModel::mayNextTokenCost_data() {
    QTest::addColumn<bool>("emptySession");
    QTest::addColumn<bool>("useContext");
    QTest::addColumn<bool>("useGPT4");
    QTest::addColumn<bool>("usePrivateKey");
    QTest::addColumn<bool>("useApp");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    // Rates: GPT3.5 0.5, GPT4 1.5, gpt4Fee 8, maxTokens 100, context "[]" = 2.
    QTest::newRow("private key, GPT3.5") << true << true << false << true << false << false << 0.0 << 0.0;
    QTest::newRow("page generation") << true << true << false << false << true << false << 0.0 << 0.0;
    // Low is the context alone, 2 × 0.5 = 1; high adds the longest answer, 1 + 100 = 101.
    QTest::newRow("empty session, context") << true << true << false << false << false << true << 1.0 << 101.0;
    // Without context not even the two brackets are charged, so low is 0.
    QTest::newRow("no context") << true << false << false << false << false << true << 0.0 << 100.0;
    // GPT4 multiplies both parts by its fee: 2 × 1.5 × 8 = 24, and 24 + 100 × 8 = 824. The private
    // key removes the estimate for GPT3.5 but not here.
    QTest::newRow("GPT4 with private key") << true << true << true << true << false << true << 24.0 << 824.0;
    // [{"role":"user","content":"你好"}] = 32 characters; 32 × 0.5 = 16.
    QTest::newRow("one question") << false << true << false << false << false << true << 16.0 << 116.0;
}

void TstChatModel::mayNextTokenCost() {
    QFETCH(bool, emptySession);
    QFETCH(bool, useContext);
    QFETCH(bool, useGPT4);
    QFETCH(bool, usePrivateKey);
    QFETCH(bool, useApp);
    QFETCH(bool, expected);
    setRemoteConfig(remoteConfig().copyWith({.gpt4Fee = 8, .gpt4StreamFee = 1.5, .gpt35StreamFee = 0.5}));
    AiChatState state;
    // Set before the copyWith below, so the row with messages also depends on copyWith keeping the
    // config.
    state.openAiConfig.maxTokens = 100;
    if (!emptySession) {
        // The system message adds nothing: the expected 16 covers the question alone.
        state = state.copyWith(
            {.messages = MessageList(QList<Message>{Message::system(QStringLiteral("提示"), MsgStatus::success),
                                                    Message::ask(QStringLiteral("你好"))})});
    }
    const auto range = state.mayNextTokenCost(appPlatform(), useContext, useGPT4, usePrivateKey, useApp);
    QCOMPARE(range.has_value(), expected);
    // Whether a range exists is settled by the comparison above; this only keeps an absent one
    // from being read.
    if (range) {
        QTEST(range->first, "low");
        QTEST(range->second, "high");
    }
}

void TstChatModel::mayNextTokenCostOffBySwitch() {
    // Any remote entry for the key turns the estimate off: it is asked with the empty user id.
    setRemoteConfig(remoteConfig().copyWith(
        {.newFunctionList = QList<NewFunction>{
             {QStringLiteral("EnableLumoCoinCostHint"), 1.0, QStringLiteral("all"), QStringLiteral("0.0.1")}}}));
    // The same switches give a range in the row with an empty session and context, so the missing
    // result comes from the config entry.
    QVERIFY(!AiChatState().mayNextTokenCost(appPlatform(), true, false, false, false).has_value());
}

QTEST_GUILESS_MAIN(TstChatModel)
#include "tst_chat_model.moc"
