// The page-generation dialogue against a loopback OpenAI-style server: phases, prompts, context,
// hints, markers and cost.
#include <QJsonArray>
#include "support/process_services.h"
#include <QTemporaryDir>
#include <QtTest>

#include "ai_chat/model/character_length.h"
#include "ai_chat/repository/auto_code/auto_code_context.h"
#include "ai_chat/repository/auto_code/auto_code_texts.h"
#include "support/file_size_limit.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "support/coro_test.h"
#include "support/fake_openai.h"
#include "support/test_services.h"

namespace {

// Runs AutoCodeContext::chat against a loopback model server and checks what goes out, what comes
// back and what the caller's callbacks are told. A test builds a message history, wraps it with
// inputData, whose callbacks write into a Turn, waits for the chat and then compares the returned
// OpenAiAnswer, the request the server recorded and the Turn. init scripts a two-piece page reply
// and clears the recorded requests before each test and data row, so a test that needs another
// reply scripts its own first. The context and its folder are shared by all tests.
const QString kPage = QStringLiteral("好的：\n\nindex.html\n```html\n<html><body><h1>计算器</h1></body></html>\n```\n");
const QString kHint1 = QStringLiteral(
    "法术雏形已生成！\n\n如果有问题，可以继续发送消息，对法术进行调整！\n\n如果没问题，可以点击 “新建法术” 按钮！");
const QString kHint2 = QStringLiteral("提示：要开始新的法术，请点击 “新建法术” 按钮！");

// Content and realContent are the same here, so a test need not care which one the history is read
// from. SubType 200 marks a new requirement and 800 feedback on the open spell.
Message ask(const QString &content, int subType) {
    return Message::ask(content).copyWith({.realContent = content, .subType = subType});
}
Message page(const QString &content) {
    return Message::answer(MsgStatus::success, {.content = content, .subType = 600, .realContent = content});
}
Message hintMessage() {
    return Message::system(kHint1, MsgStatus::success, 700);
}

// What the callbacks were told during one chat. Each update is kept as id, real content and
// subType in text form, so a whole call compares as one QStringList.
struct Turn {
    QList<QPair<int, bool>> preCosts;
    QList<QPair<QString, int>> said;
    QList<QStringList> updates;
    int progress = 0;
};

// Callbacks record into turn, which outlives the call.
AutoCodeInputData inputData(QList<Message> messages, QString proxyUrl, Turn *turn, bool payable = true) {
    AutoCodeInputData data;
    data.apiKey = QStringLiteral("sk-test-ravo");
    data.messages = std::move(messages);
    data.proxyUrl = std::move(proxyUrl);
    data.generateId = QStringLiteral("gen-1");
    // payable is copied because the callback runs after inputData has returned. It answers the
    // trial call and the real charge alike.
    data.onPreCost = [turn, payable](int used, bool isTest) -> std::optional<bool> {
        turn->preCosts.append({used, isTest});
        return payable;
    };
    data.onChatProcessing = [turn](const ChatProgress &) { ++turn->progress; };
    data.onAutoSay = [turn](QString text, int subType) {
        turn->said.append({text, subType});
        return true;
    };
    data.onUpdateUserInput = [turn](QString id, QString realContent, int subType) -> QCoro::Task<bool> {
        turn->updates.append({id, realContent, QString::number(subType)});
        co_return true;
    };
    return data;
}

QList<QPair<QString, QString>> sentMessages(const RecordedRequest &request) {
    QList<QPair<QString, QString>> out;
    for (const auto &v : request.json().value("messages").toArray())
        out.append({v.toObject().value("role").toString(), v.toObject().value("content").toString()});
    return out;
}

}  // namespace

// The context is built once, so what one chat leaves in it or on disk is still there for the next
// test.
class TestAutoCodeContext : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void firstTextIsANewRequirement();
    void feedbackCarriesTheOpenSpell_data();
    void feedbackCarriesTheOpenSpell();
    void hintAlternation_data();
    void hintAlternation();
    void estimateAtLimitSendsNothing();
    void refusedPreCost();
    void proseOnlyReplyFailsButCosts();
    void unwritableSpellBlamesTheDisk();
    void gpt4UsesItsModelAndFee();
    void cancelEndsWithMarker();

private:
    FakeOpenAi _ai;
    TestServices _services;
    QTemporaryDir _dir;
    AutoCodeContext _context{_services, _dir.path()};
    // Keys must match the newRow names letter for letter: value() gives an empty history for an
    // unknown key, and the row would then test something else.
    QHash<QString, QList<Message>> _conversations;  // by data row
};

void TestAutoCodeContext::initTestCase() {
    QVERIFY(_ai.start());
}

void TestAutoCodeContext::init() {
    resetTestProcess();
    NetworkParam network;
    network.streamRequestTimeOutMil = 2000;
    network.streamReceiveTimeOutMil = 2000;
    setRemoteConfig(remoteConfig().copyWith({.networkParam = network}));
    // Tests read last() and size() of the recorded requests, so leftovers from an earlier test
    // would be counted as this one's.
    _ai.server().clearRequests();
    // Pieces apart: a chunk that holds "data: [DONE]" is ignored whole.
    _ai.streamAnswer({"好的：\n\nindex.html\n```html\n<html><body><h1>计算器", "</h1></body></html>\n```\n"}, 20);
}

void TestAutoCodeContext::firstTextIsANewRequirement() {
    Turn turn;
    // A system message of subType 100 opens no spell, so the text is still taken as a requirement.
    const QList<Message> greeting = {Message::system("试试发送", MsgStatus::success, 100)};
    const OpenAiAnswer answer =
        waitForRethrow(_context.chat("写一个计算器", inputData(greeting, _ai.baseUrl(), &turn)));

    const RecordedRequest request = _ai.chatRequests().last();
    const QString prompt = QStringLiteral("My requirement is:\n写一个计算器");
    QCOMPARE(sentMessages(request),
             (QList<QPair<QString, QString>>{{"system", AutoCodeContext::defaultGeneratePrompt()}, {"user", prompt}}));
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer sk-test-ravo"));
    QCOMPARE(request.header("X-Accel-Buffering"), QByteArray("no"));
    const QJsonObject body = request.json();
    QCOMPARE(body.value("model").toString(), QStringLiteral("gpt-5.6-terra"));
    QCOMPARE(body.value("max_tokens").toInt(), 5500);
    QCOMPARE(body.value("temperature").toDouble(), 0.5);
    QCOMPARE(body.value("stream").toBool(), true);
    // QJsonObject does not keep the order of keys, so the head and tail of the body are compared
    // as raw bytes. That also pins how numbers are written, such as 1 and not 1.0 for top_p.
    QCOMPARE(request.body.left(request.body.indexOf(",\"messages\"")),
             QByteArray("{\"model\":\"gpt-5.6-terra\",\"stream\":true"));
    QVERIFY(
        request.body.endsWith(",\"max_tokens\":5500,\"temperature\":0.5,\"top_p\":1,\"frequency_penalty\":0,"
                              "\"presence_penalty\":0}"));

    QCOMPARE(turn.updates, (QList<QStringList>{{"gen-1", prompt, "200"}}));
    QCOMPARE(answer.subType, 600);
    QCOMPARE(answer.showResult, kPage);
    QCOMPARE(answer.realResult, kPage);
    const QString folder = _context.files().folderPath(kPage);
    QCOMPARE(QJsonDocument::fromJson(answer.extraJson.toUtf8()).object(),
             (QJsonObject{{"item1", folder}, {"item2", "index.html"}}));
    QVERIFY(QFile::exists(folder + "/index.html"));
    QCOMPARE(turn.said, (QList<QPair<QString, int>>{{kHint1, 700}}));

    // Cost: the request as sent plus the reply, at the page fee, charged once on the first text.
    const ChatContext sent = {ChatEntry::system(AutoCodeContext::defaultGeneratePrompt()), ChatEntry::user(prompt)};
    // The product is cut, not rounded: 1004 characters at 0.4 give 401.6 and cost 401.
    const int used = int(double(characterLength(sent)) * 0.4);
    // Both calls carry the same estimate. The first is a trial that asks whether the turn can be
    // paid; the second, with false, is the charge.
    QCOMPARE(turn.preCosts, (QList<QPair<int, bool>>{{used, true}, {used, false}}));
    // The sum is scaled before it is cut: 4 and 4 characters cost int(3.2) = 3, where cutting each
    // part first would give 1 + 1 = 2.
    QCOMPARE(answer.costTokens, int(double(characterLength(sent) + characterLength(kPage)) * 0.4));
    QVERIFY(turn.progress >= 1);
    QCOMPARE(_context.messageContext.last(), ChatEntry::assistant(kPage));
}

void TestAutoCodeContext::feedbackCarriesTheOpenSpell_data() {
    QTest::addColumn<QStringList>("expected");  // role:content after the system prompt
    // Built by calling feedbackPrompt instead of being written out, so the rows do not pin its
    // wording.
    const QString fb = AutoCodeContext::feedbackPrompt(appPlatform(), appRandom(), "按钮大一点");
    const QString req = QStringLiteral("My requirement is:\n按钮大一点");
    const Message greeting = Message::system("试试发送", MsgStatus::success, 100);

    _conversations["after one page"] = {greeting, ask("写一个计算器", 200), page("A1"), hintMessage()};
    QTest::newRow("after one page") << QStringList{"user:写一个计算器", "assistant:A1", "user:" + fb};
    // Both user texts are sent, but A1 is dropped because A2 replaces it.
    _conversations["only the newer of two pages"] = {ask("写一个计算器", 200), page("A1"), hintMessage(),
                                                     ask("改成蓝色", 800),     page("A2"), hintMessage()};
    QTest::newRow("only the newer of two pages")
        << QStringList{"user:写一个计算器", "user:改成蓝色", "assistant:A2", "user:" + fb};
    _conversations["failed answers stay"] = {
        ask("写一个计算器", 200),
        Message::answer(MsgStatus::success, {.content = "法术生成失败，请检查咒语！", .subType = 601})};
    QTest::newRow("failed answers stay") << QStringList{"user:写一个计算器", "assistant:法术生成失败，请检查咒语！",
                                                        "user:" + fb};
    // The 900 message closes the spell before it. The open spell starts at the next 200 request,
    // so the old request, OLD and the plain 你好 are not sent.
    _conversations["earlier spells and ordinary chat stay out"] = {
        ask("旧法术", 200),
        page("OLD"),
        Message::system("施法已完成，输入新需求，创造新法术！", MsgStatus::success, 900),
        Message::ask("你好"),
        ask("写一个计算器", 200),
        page("A1")};
    QTest::newRow("earlier spells and ordinary chat stay out")
        << QStringList{"user:写一个计算器", "assistant:A1", "user:" + fb};
    // With 900 last there is no open spell: nothing of the history is sent and the text gets the
    // requirement wrapper.
    _conversations["closed spell: a new requirement"] = {
        ask("写一个计算器", 200), page("A1"), hintMessage(),
        Message::system("施法已完成，输入新需求，创造新法术！", MsgStatus::success, 900)};
    QTest::newRow("closed spell: a new requirement") << QStringList{"user:" + req};
    _conversations["no requirement yet"] = {Message::ask("你好")};
    QTest::newRow("no requirement yet") << QStringList{"user:" + req};
}

void TestAutoCodeContext::feedbackCarriesTheOpenSpell() {
    const QList<Message> messages = _conversations.value(QString::fromUtf8(QTest::currentDataTag()));
    QFETCH(QStringList, expected);
    Turn turn;
    waitForRethrow(_context.chat("按钮大一点", inputData(messages, _ai.baseUrl(), &turn)));
    auto sent = sentMessages(_ai.chatRequests().last());
    QCOMPARE(sent.takeFirst(), (QPair<QString, QString>{"system", AutoCodeContext::defaultGeneratePrompt()}));
    QStringList got;
    for (const auto &[role, content] : sent) got.append(role + ":" + content);
    QCOMPARE(got, expected);
    // The phase is read from the row itself: a last entry other than the wrapped requirement means
    // feedback, which must be stored as 800.
    const bool feedback = expected.last() != "user:My requirement is:\n按钮大一点";
    QCOMPARE(turn.updates.last().last(), feedback ? QStringLiteral("800") : QStringLiteral("200"));
    // mid(5) cuts off "user:", so the stored real content is compared with the very text that was
    // sent.
    QCOMPARE(turn.updates.last()[1], expected.last().mid(5));
}

// The rows fit one rule: kHint2 comes when the count of earlier feedbacks is above zero and
// divisible by the divisor, otherwise kHint1. With 2, a count of 3 leaves 1 and gives kHint1,
// while 4 leaves 0 and gives kHint2. A divisor of 0 is taken as 1, so a count of 1 already
// divides.
void TestAutoCodeContext::hintAlternation_data() {
    QTest::addColumn<int>("every");
    QTest::addColumn<int>("feedbacks");  // 800 messages already in the open spell
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("hint");
    QTest::newRow("first generation") << 2 << 0 << false << kHint1;
    QTest::newRow("first feedback (0)") << 2 << 0 << true << kHint1;
    QTest::newRow("second feedback (1)") << 2 << 1 << true << kHint1;
    QTest::newRow("third feedback (2)") << 2 << 2 << true << kHint2;
    QTest::newRow("fourth feedback (3)") << 2 << 3 << true << kHint1;
    QTest::newRow("fifth feedback (4)") << 2 << 4 << true << kHint2;
    QTest::newRow("divisor 0 counts as 1: first") << 0 << 0 << true << kHint1;
    QTest::newRow("divisor 0 counts as 1: later") << 0 << 1 << true << kHint2;
}

void TestAutoCodeContext::hintAlternation() {
    QFETCH(int, every);
    QFETCH(int, feedbacks);
    QFETCH(bool, open);
    QFETCH(QString, hint);
    AutoCodeParam param;
    param.userFeedBackHintTimes = every;
    setRemoteConfig(remoteConfig().copyWith({.autoCodeParam = param}));
    QList<Message> messages;
    if (open) {
        messages = {ask("写一个计算器", 200), page("A0"), hintMessage()};
        // Each round adds a feedback and its page: two rounds give 改0, A1, 改1, A2. The text sent
        // below is not in the list, so it is not among the feedbacks counted.
        for (int i = 0; i < feedbacks; ++i)
            messages << ask(QString("改%1").arg(i), 800) << page(QString("A%1").arg(i + 1));
    }
    Turn turn;
    const OpenAiAnswer answer = waitForRethrow(_context.chat("再改", inputData(messages, _ai.baseUrl(), &turn)));
    QCOMPARE(answer.subType, 600);
    QCOMPARE(turn.said, (QList<QPair<QString, int>>{{hint, 700}}));
}

void TestAutoCodeContext::estimateAtLimitSendsNothing() {
    const ChatContext sent = {ChatEntry::system(AutoCodeContext::defaultGeneratePrompt()),
                              ChatEntry::user("My requirement is:\n写一个计算器")};
    const int used = int(double(characterLength(sent)) * 0.4);
    // The limit is set to exactly the estimate: reaching it is already too much.
    setRemoteConfig(remoteConfig().copyWith({.streamUsedMaxTokenLimitGPT35 = used}));
    Turn turn;
    const OpenAiAnswer answer = waitForRethrow(_context.chat("写一个计算器", inputData({}, _ai.baseUrl(), &turn)));
    QCOMPARE(answer.showResult, QStringLiteral("::::||context_full::::||"));
    QCOMPARE(answer.costTokens, 0);
    QCOMPARE(_ai.chatRequests().size(), 0);
    // Not even the trial call is made, so the length check comes before the payment check.
    QVERIFY(turn.preCosts.isEmpty());
    QCOMPARE(turn.updates, (QList<QStringList>{{"gen-1", "My requirement is:\n写一个计算器", "200"}}));

    // One below the limit goes out.
    setRemoteConfig(remoteConfig().copyWith({.streamUsedMaxTokenLimitGPT35 = used + 1}));
    QCOMPARE(waitForRethrow(_context.chat("写一个计算器", inputData({}, _ai.baseUrl(), &turn))).subType, 600);
    QCOMPARE(_ai.chatRequests().size(), 1);
}

void TestAutoCodeContext::refusedPreCost() {
    Turn turn;
    const OpenAiAnswer answer =
        waitForRethrow(_context.chat("写一个计算器", inputData({}, _ai.baseUrl(), &turn, false)));
    QCOMPARE(answer.showResult, QStringLiteral("::::||pre_cost_error::::||"));
    QCOMPARE(_ai.chatRequests().size(), 0);
    // The single call is the trial. Its refusal stops the turn before a request is made, so there
    // is no charge to follow.
    QCOMPARE(turn.preCosts.size(), 1);
}

void TestAutoCodeContext::proseOnlyReplyFailsButCosts() {
    _ai.streamAnswer({"抱歉，", "我只能描述一下思路。"}, 20);
    Turn turn;
    const OpenAiAnswer answer = waitForRethrow(_context.chat("写一个计算器", inputData({}, _ai.baseUrl(), &turn)));
    QCOMPARE(answer.subType, 601);
    QCOMPARE(answer.showResult, QStringLiteral("法术生成失败，请检查咒语！"));
    QCOMPARE(answer.realResult, QStringLiteral("抱歉，我只能描述一下思路。"));
    QVERIFY(answer.costTokens > 0);
    QCOMPARE(answer.extraJson, QString());
    QVERIFY(turn.said.isEmpty());
    // Trial and charge both took place: a reply without code is still paid for.
    QCOMPARE(turn.preCosts.size(), 2);
}

// A full disk while the page's files are written: the answer says the device is at fault and
// keeps the model's text.
void TestAutoCodeContext::unwritableSpellBlamesTheDisk() {
    const QString page = QStringLiteral("index.html\n```html\n<p>满</p>\n```\n");
    _ai.streamAnswer({page}, 20);
    Turn turn;
    OpenAiAnswer answer;
    {
        // The limit lives as long as this object. The inner block ends it before the second run,
        // which must be able to write; answer is declared outside so that it outlives the block.
        const FileSizeLimit full(1);
        QVERIFY(full.ok());
        answer = waitForRethrow(_context.chat("写一个计算器", inputData({}, _ai.baseUrl(), &turn)));
    }
    QCOMPARE(answer.subType, 601);
    QCOMPARE(answer.showResult, AutoCodeTexts::spellNotWritten);
    QCOMPARE(answer.realResult, page);
    // Nothing half-written is left to pass for the page: the same answer later writes it whole.
    _ai.streamAnswer({page}, 20);
    QCOMPARE(waitForRethrow(_context.chat("写一个计算器", inputData({}, _ai.baseUrl(), &turn))).subType, 600);
    QFile written(_context.files().folderPath(page) + QStringLiteral("/index.html"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("<p>满</p>"));
}

void TestAutoCodeContext::gpt4UsesItsModelAndFee() {
    Turn turn;
    AutoCodeInputData data = inputData({}, _ai.baseUrl(), &turn);
    data.useGPT4 = true;
    const OpenAiAnswer answer = waitForRethrow(_context.chat("写一个计算器", data));
    QCOMPARE(_ai.chatRequests().last().json().value("model").toString(), QStringLiteral("gpt-5.6-sol"));
    const ChatContext sent = {ChatEntry::system(AutoCodeContext::defaultGeneratePrompt()),
                              ChatEntry::user("My requirement is:\n写一个计算器")};
    // The factor here is 1 where the default model has 0.4: 100 characters cost 100 and not 40.
    QCOMPARE(answer.costTokens, int(characterLength(sent) + characterLength(kPage)));
}

void TestAutoCodeContext::cancelEndsWithMarker() {
    // The code block begins in the second piece, so a cancel after the first leaves no complete
    // page.
    _ai.streamAnswer({"index.html\n", "```html\n<p>x</p>\n```\n"}, 400);
    Turn turn;
    auto task = _context.chat("写一个计算器", inputData({}, _ai.baseUrl(), &turn));
    // The macro runs the event loop while it waits, which lets the stream arrive. Waiting for one
    // progress call makes sure the cancel falls into a running stream.
    QTRY_VERIFY_WITH_TIMEOUT(turn.progress >= 1, 5000);
    _context.repository.cancelRequest();
    const OpenAiAnswer answer = waitForRethrow(std::move(task));
    QCOMPARE(answer.showResult, QStringLiteral("::::||cancel::::||"));
    QVERIFY(turn.said.isEmpty());
}

QTEST_GUILESS_MAIN(TestAutoCodeContext)
#include "tst_auto_code_context.moc"
