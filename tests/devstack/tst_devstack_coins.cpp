// The real xingyu-devstack process and the product's clients: injected model failures, keys the
// stack never issued, the daily refill on the stack's own clock, and a GPT-4 answer through the
// app's controllers charged with its price multiple.
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include "app/globals.h"
#include "app/system_message/system_message.h"
#include "stack_client.h"
#include "support/process_services.h"

namespace {

// What the demo model's answer to "用 python 写一个排序" costs: the compact JSON of the question
// list (44 characters) plus the answer as a JSON string (428), fee 1.0.
constexpr int kPythonSortAnswerCost = 472;

}  // namespace

class TstDevstackCoins : public QObject {
    Q_OBJECT
private slots:
    void init() { _client.reset(); }
    void injectedFailures_data();
    void injectedFailures();
    void streamShapesReadAsThePlainAnswer();
    void foreignKeysAreRefused();
    void dailyRefillFollowsTheStackClock();
    void gpt4AnswerThroughTheChatChargedWithTheMultiple();

private:
    StackClient _client;
};

void TstDevstackCoins::injectedFailures_data() {
    QTest::addColumn<QJsonObject>("failure");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("toast");
    // Error bodies of the model service name the error; a gateway's HTML page holds no text.
    QTest::newRow("401") << QJsonObject{{"status", 401}} << OpenAiMarkers::invalidApiKey << QString();
    QTest::newRow("429") << QJsonObject{{"status", 429}} << OpenAiMarkers::invalidApiKey << QString();
    QTest::newRow("500") << QJsonObject{{"status", 500}} << OpenAiMarkers::invalidApiKey << QString();
    QTest::newRow("504") << QJsonObject{{"status", 504}} << OpenAiMarkers::contentEmpty << QString();
    QTest::newRow("silence before text") << QJsonObject{{"silenceMs", 3000}} << OpenAiMarkers::connectTimeout
                                         << QString();
    QTest::newRow("silence after text") << QJsonObject{{"silenceMs", 3000}, {"afterText", "部分"}}
                                        << OpenAiMarkers::cancel << QStringLiteral("网络不稳定，连接中断！");
    QTest::newRow("empty answer") << QJsonObject{{"empty", true}} << OpenAiMarkers::contentEmpty << QString();
}

void TstDevstackCoins::injectedFailures() {
    QFETCH(QJsonObject, failure);
    QFETCH(QString, result);
    QFETCH(QString, toast);
    StackProcess stack;
    QTemporaryDir dir;
    QVERIFY(_client.startStack(stack, dir.path()));
    _client.useStack();
    QCOMPARE(httpPost(stack.url(1, QStringLiteral("/__devstack/next")), QJsonObject{{"failures", QJsonArray{failure}}}),
             200);
    const OpenAiAnswer answer = _client.ask(QStringLiteral("你好"), QStringLiteral("sk-xingyu-demo"));
    QCOMPARE(answer.showResult, result);
    QCOMPARE(_client.toasts->texts(), toast.isEmpty() ? QStringList{} : QStringList{toast});
    // Only the next request fails: the one after it is answered normally.
    QVERIFY(_client.ask(QStringLiteral("你好"), QStringLiteral("sk-xingyu-demo"))
                .showResult.contains(QStringLiteral("演示模型")));
    QCOMPARE(stack.stop(), 0);
}

// Keep-alive comments between the events and CRLF line ends, as hosted services send them, read
// as the same answer.
void TstDevstackCoins::streamShapesReadAsThePlainAnswer() {
    StackProcess stack;
    QTemporaryDir dir;
    QVERIFY(_client.startStack(stack, dir.path()));
    _client.useStack();
    const QString plain = _client.ask(QStringLiteral("你好"), QStringLiteral("sk-xingyu-demo")).showResult;
    QVERIFY(plain.contains(QStringLiteral("演示模型")));
    // The usage step closes the stream with an empty list of choices: it adds nothing to the answer.
    for (const QJsonObject &shape : {QJsonObject{{"keepAlive", true}}, QJsonObject{{"crlf", true}},
                                     QJsonObject{{"keepAlive", true}, {"crlf", true}}, QJsonObject{{"usage", true}}}) {
        QCOMPARE(
            httpPost(stack.url(1, QStringLiteral("/__devstack/next")), QJsonObject{{"failures", QJsonArray{shape}}}),
            200);
        QCOMPARE(_client.ask(QStringLiteral("你好"), QStringLiteral("sk-xingyu-demo")).showResult, plain);
    }
    QCOMPARE(stack.stop(), 0);
}

void TstDevstackCoins::foreignKeysAreRefused() {
    StackProcess stack;
    QTemporaryDir dir;
    QVERIFY(_client.startStack(stack, dir.path()));
    _client.useStack();
    QCOMPARE(_client.ask(QStringLiteral("你好"), QStringLiteral("sk-not-issued-here")).showResult,
             OpenAiMarkers::invalidApiKey);
    // The stack refuses retired model ids as the public service does; the built-in defaults name
    // models it serves, so the key is accepted with them.
    const AppServices s = installedServices();
    OpenAiRepository repo(s);
    QVERIFY(waitForRethrow(repo.setToken(QStringLiteral("sk-xingyu-demo"))).valid);
    const KeyCheck foreign = waitForRethrow(repo.setToken(QStringLiteral("sk-not-issued-here")));
    QVERIFY(!foreign.valid);
    QCOMPARE(foreign.refusal, QString());

    // A retired model is told as the model it is, in the key test and in chat (a remote system
    // message still picks the chat model).
    DeploymentSettings retired = s.deployment;
    retired.keyTestModel = QStringLiteral("text-ada-001");
    OpenAiRepository old(AppServices{s.platform, s.clock, s.random, s.preferences, s.toastSink, s.analyticsSink, s.db,
                                     retired, s.secrets, s.configCache});
    const KeyCheck oldModel = waitForRethrow(old.setToken(QStringLiteral("sk-xingyu-demo")));
    QVERIFY(!oldModel.valid);
    QVERIFY2(oldModel.refusal.contains(QStringLiteral("「text-ada-001」")), qPrintable(oldModel.refusal));
    const QList<SystemMessage> before = systemMessageList();
    setSystemMessageList(
        {SystemMessage{QStringLiteral("kGPT35TurboModelKey"), QStringLiteral("gpt-3.5-turbo-0613"), QStringLiteral("0"),
                       QStringLiteral("0"), QStringLiteral("gpt_model_name"), QStringLiteral("all")}});
    const OpenAiAnswer chat = _client.ask(QStringLiteral("你好"), QStringLiteral("sk-xingyu-demo"));
    setSystemMessageList(before);
    QCOMPARE(chat.showResult, OpenAiMarkers::modelNotFound + QStringLiteral("gpt-3.5-turbo-0613"));
    QCOMPARE(stack.stop(), 0);
}

// The free balance is refilled once per day of the stack: spending and reading again the same day
// changes nothing, moving the stack's clock past midnight refills it and the backend says so.
void TstDevstackCoins::dailyRefillFollowsTheStackClock() {
    auto clock = std::make_shared<FakeClock>(QDateTime::currentMSecsSinceEpoch());
    setAppClock(clock);
    StackProcess stack;
    QTemporaryDir dir;
    QVERIFY(_client.startStack(stack, dir.path()));
    _client.useStack();
    AppWriterRepository repo(processServices());
    repo.setDelays({std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
    repo.initAppWriter();
    AuthResult account;
    const QString userId = _client.registerAccount(repo, QStringLiteral("13800000003"), {}, &account);
    QVERIFY(!userId.isEmpty());
    UserBloc user(processServices(), &repo);
    waitForRethrow(user.init(UserBloc::loggedInState(account)), std::chrono::seconds(10));
    const auto balance = [&user] { return std::get<UserAuthState>(user.state()).performance.coin; };
    const QString refilled = QStringLiteral("今日的免费屿值已到账！");
    QCOMPARE(_client.toasts->texts().count(refilled), 1);  // the first fill at registration
    QVERIFY(waitForRethrow(repo.cutDownCoin(userId, 1500)).has_value());

    // Past the app's check window but on the same day of the stack: the backend refills nothing.
    clock->advance(13LL * 3600 * 1000);
    waitForRethrow(user.updateUserVipCoin(userId));
    QCOMPARE(balance(), 20000 - 1500);
    QCOMPARE(_client.toasts->texts().count(refilled), 1);

    // The next day of the stack: the free balance is full again and reported as refilled.
    QCOMPARE(httpPost(stack.url(1, QStringLiteral("/__devstack/clock")), QJsonObject{{"advanceHours", 9000}}), 400);
    QCOMPARE(httpPost(stack.url(1, QStringLiteral("/__devstack/clock")), QJsonObject{{"advanceHours", 24}}), 200);
    clock->advance(13LL * 3600 * 1000);
    waitForRethrow(user.updateUserVipCoin(userId));
    QCOMPARE(balance(), 20000);
    QCOMPARE(_client.toasts->texts().count(refilled), 2);
    QCOMPARE(waitForRethrow(repo.getCoinOrFull(userId)).coin, 20000);
    // Once a day only: spent again and asked again the same stack day, nothing more is refilled.
    QVERIFY(waitForRethrow(repo.cutDownCoin(userId, 100)).has_value());
    clock->advance(13LL * 3600 * 1000);
    waitForRethrow(user.updateUserVipCoin(userId));
    QCOMPARE(balance(), 20000 - 100);
    QCOMPARE(_client.toasts->texts().count(refilled), 2);
    QCOMPARE(stack.stop(), 0);
}

// A GPT-4 answer through the app's controllers: streamed by the stack, stored with the price
// multiple of the stack's configuration and charged that many times its units on the backend.
void TstDevstackCoins::gpt4AnswerThroughTheChatChargedWithTheMultiple() {
    StackProcess stack;
    QTemporaryDir dir;
    QVERIFY(stack.start(dir.path()));
    AppSession app;
    QVERIFY(app.start(stack.deployment()));
    const QString userId = app.registerAndLogIn(QStringLiteral("13800000004"));
    QVERIFY(!userId.isEmpty());
    QVERIFY(!gpt4ApiKey().isEmpty());  // issued by the stack at login
    app.user->toggleUseGPT4();
    QVERIFY(common(app.user->state()).useGPT4);

    waitForRethrow(sendMessage(AppSession::services(), app.context(), QStringLiteral("用 python 写一个排序")),
                   std::chrono::seconds(30));
    QCOMPARE(app.last().type, Message::kTypeAnswer);
    QVERIFY2(app.last().content.contains(QStringLiteral("```python")), qPrintable(app.last().content));
    QCOMPARE(remoteConfig().gpt4Fee, 8);
    QCOMPARE(app.last().multiple, 8);
    QCOMPARE(app.last().cost, kPythonSortAnswerCost);
    QTRY_COMPARE(app.shownCoins(), 20000 - kPythonSortAnswerCost * 8);
    QCOMPARE(waitForRethrow(app.repository->getCoinOrFull(userId)).coin, 20000 - kPythonSortAnswerCost * 8);
    const QList<MessagePo> rows = app.storedRows();
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.last().multiple, 8);
    QCOMPARE(rows.last().cost, kPythonSortAnswerCost);
    QCOMPARE(stack.stop(), 0);
}

QTEST_GUILESS_MAIN(TstDevstackCoins)
#include "tst_devstack_coins.moc"
