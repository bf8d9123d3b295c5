// The send pipeline end to end: admission checks, the streamed answer, two-step charging and the
// stored rows, against the fake completion server, FakeAppwrite and a real SQLite file.
#include <QSqlQuery>
#include <QtTest>

#include "ai_chat/logic/send_call.h"
#include "ai_chat/logic/send_message.h"
#include "authentication/user/user_bloc.h"
#include "chat_fixture.h"
#include "support/process_services.h"

namespace {

// Runs whole sends through the chat bloc and checks four places afterwards: the live message list,
// the stored rows, the coin balance, and the requests the fake completion server received. A test
// starts the fixture, sets the server's answer and the remote config, and only then calls send,
// with Recorded gathering what the cost and success callbacks report. Charges can land after the
// send has ended, so balances are mostly polled. Tests that stop or disturb a running send keep
// its task, let the event loop reach a known state, act, and then await the task.
struct Recorded {
    // The balances reported after a charge, in order of arrival; the first one shows the state
    // between the two charges.
    QList<Coin> costs;
    struct Success {
        int cost;
        double multiple;
        bool useGPT4;
        QString answer;
    };
    QList<Success> successes;

    // The callback holds a pointer to this object, so a Recorded must stay alive and in place
    // until its send and the charges after it are done.
    AiChatBloc::OnCost onCost() {
        return [this](const Coin &c) { costs.append(c); };
    }
    AiChatBloc::OnSuccess onSuccess() {
        return [this](int cost, double multiple, bool gpt4, const QString &a) {
            successes.append({cost, multiple, gpt4, a});
        };
    }
};

}  // namespace

// QtTest runs the slots in the order declared here. A slot ending in _data is not a test of its
// own: it fills the rows with which the slot of the same name is repeated.
class TstAiChatSend : public QObject {
    Q_OBJECT
private slots:
    void gpt4AnswerIsPrepaidThenChargedTheRest();
    void privateKeyWithoutGpt4IsNeverCharged();
    void visitorWithoutKeyGetsNoKeyNotice();
    void zeroPointsReplaceQuestionButBothRowsStored();
    void stopKeepsAndChargesPartialAnswer();
    void doubleColonErrorIsAnswerForUserAndNoticeForVisitor();
    void gpt4LimitsRefuse_data();
    void gpt4LimitsRefuse();
    void versionFloorStopsBeforeAnything();
    void unstorableMessageIsNotShownAsStored();
    void stopEndsTheSendBetweenSteps_data();
    void stopEndsTheSendBetweenSteps();
    void unwritableStoreRefusesBeforeAskingOrCharging();
    void answerRefusedByTheStoreStaysShown_data();
    void answerRefusedByTheStoreStaysShown();
    void runningAnswerRefusesQuestionsAndHelpEntries_data();
    void runningAnswerRefusesQuestionsAndHelpEntries();
};

void TstAiChatSend::gpt4AnswerIsPrepaidThenChargedTheRest() {
    ChatFixture f;
    QVERIFY(f.start());
    setRemoteConfig(remoteConfig().copyWith({.gpt4Fee = 8}));
    setGpt4ApiKey(QStringLiteral("sk-gpt4"));
    f.answerWith({QStringLiteral("你好，"), QStringLiteral("我是小屿。")}, 20);
    UserAuthState user = f.loggedIn();
    user.useGPT4 = true;
    // Taken after loggedIn() has set up the user's coins and before the send, as the base for both
    // charge checks.
    const qint64 before = f.storedCoins();

    Recorded r;
    QSignalSpy finished(f.bloc.get(), &AiChatBloc::answerFinished);  // once per send, however it ends
    waitForRethrow(f.bloc->send(QStringLiteral("你是谁？"), r.onCost(), r.onSuccess(), user));
    QCOMPARE(finished.count(), 1);

    QCOMPARE(f.last().status, MsgStatus::typing);
    QCOMPARE(f.last().content, QStringLiteral("你好，我是小屿。"));
    QCOMPARE(f.last().multiple, 8);
    // At the fee 1.0: the prompt [{"role":"user","content":"你是谁？"}] is 34 characters, the answer
    // "你好，我是小屿。" (a JSON string, quotes included) 10 more.
    const int cost = f.last().cost;
    QCOMPARE(cost, 44);
    QCOMPARE(f.bloc->state().sessionMessageCost, cost);
    QCOMPARE(f.openAi.lastRequest().header("Authorization"), QByteArray("Bearer sk-gpt4"));

    // Two charges: the prompt at the first text, the rest after the end; 8 × the answer's units.
    QTRY_COMPARE(f.coinUpdates(), 2);
    QTRY_COMPARE(r.costs.size(), 2);
    // The first reported balance is lower by the prepaid prompt only, 34 × 8 = 272. The total
    // below is 44 × 8 = 352, so the second charge is the remaining 80.
    QCOMPARE(before - (r.costs.first().coin + r.costs.first().coinVip), qint64(34 * 8));
    QCOMPARE(before - f.storedCoins(), qint64(44 * 8));
    QCOMPARE(r.successes.size(), 1);
    QCOMPARE(r.successes.first().cost, cost);
    QCOMPARE(r.successes.first().multiple, 8.0);
    QVERIFY(r.successes.first().useGPT4);

    const QList<MessagePo> rows = f.storedRows();
    QCOMPARE(rows.size(), 2);  // question, answer
    QCOMPARE(rows.at(0).content, QStringLiteral("你是谁？"));
    QCOMPARE(rows.at(1).cost, cost);
    QCOMPARE(rows.at(1).multiple, 8);
}

// The user's own key is sent to the server and the balance is left alone, which is why a balance
// of zero does not stop the question.
void TstAiChatSend::privateKeyWithoutGpt4IsNeverCharged() {
    ChatFixture f;
    QVERIFY(f.start());
    f.answerWith({QStringLiteral("好的")});
    UserAuthState user = f.loggedIn(0, 0);  // passes both pre-checks at zero balance
    user.usePrivateKey = true;
    user.aiKeyState = {KeyStatus::exist, QStringLiteral("sk-mine")};

    Recorded r;
    waitForRethrow(f.bloc->send(QStringLiteral("hi"), r.onCost(), r.onSuccess(), user));
    QCOMPARE(f.last().content, QStringLiteral("好的"));
    QCOMPARE(f.openAi.lastRequest().header("Authorization"), QByteArray("Bearer sk-mine"));
    QCOMPARE(r.successes.size(), 1);
    // A missing charge cannot be polled for, since a count of 0 matches at once; the short wait
    // gives a late one time to show up.
    QTest::qWait(50);
    QCOMPARE(f.coinUpdates(), 0);
    QVERIFY(r.costs.isEmpty());
}

void TstAiChatSend::visitorWithoutKeyGetsNoKeyNotice() {
    ChatFixture f;
    QVERIFY(f.start());
    Recorded r;
    waitForRethrow(f.bloc->send(QStringLiteral("在吗"), r.onCost(), r.onSuccess(), ChatFixture::visitor({})));
    // The question stays in the list, second from the end, with the notice after it; both are
    // stored although the server was not asked.
    const qsizetype n = f.live().size();
    QCOMPARE(f.live().at(n - 2).content, QStringLiteral("在吗"));
    QCOMPARE(f.last().content, QStringLiteral("当前你处于私有模式，需要密钥才能对话，点击 这里 配置。"));
    QCOMPARE(f.storedRows().size(), 2);
    QVERIFY(f.openAi.requests().isEmpty());
}

// On screen the notice takes the question's place, while the store keeps both. From an empty list
// that makes one live message and two stored rows.
void TstAiChatSend::zeroPointsReplaceQuestionButBothRowsStored() {
    ChatFixture f;
    QVERIFY(f.start());
    Recorded r;
    const qsizetype before = f.live().size();
    QSignalSpy finished(f.bloc.get(), &AiChatBloc::answerFinished);  // once per send, however it ends
    waitForRethrow(f.bloc->send(QStringLiteral("问题"), r.onCost(), r.onSuccess(), f.loggedIn(0, 0)));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(f.live().size(), before + 1);
    QVERIFY(f.last().content.startsWith(QStringLiteral("当前屿值不足，请明天再来体验")));
    const QList<MessagePo> rows = f.storedRows();
    QCOMPARE(rows.size(), int(before) + 2);
    QCOMPARE(rows.at(rows.size() - 2).content, QStringLiteral("问题"));
    QVERIFY(f.openAi.requests().isEmpty());
}

// The text that arrived before the stop is treated as a finished answer: it is stored, reported as
// a success and charged at the cost it had reached.
void TstAiChatSend::stopKeepsAndChargesPartialAnswer() {
    ChatFixture f;
    QVERIFY(f.start());
    // The rest of the answer would come only long after the stop, so the stop lands after the first
    // piece however slow the machine is.
    f.openAi.route("POST", "/v1/chat/completions")
        .contentType("text/event-stream")
        .piece("data: " + delta(QStringLiteral("第一段")) + "\n\n")
        .piece("data: " + delta(QStringLiteral("第二段")) + "\n\n", 60000)
        .piece("data: [DONE]\n\n")
        .chunked();
    const QString proxyBefore = f.prefs->getString(AiChatBloc::kDynamicProxyUrlSpKey);
    const qint64 before = f.storedCoins();
    Recorded r;
    QSignalSpy finished(f.bloc.get(), &AiChatBloc::answerFinished);  // once per send, however it ends
    // The placeholder is told before the first byte, so a view can offer the stop at once.
    QStringList placeholders;
    QObject::connect(f.bloc.get(), &AiChatBloc::answerPlaceholderAdded, [&](const QString &id) {
        if (f.last().generateId == id && f.last().status == MsgStatus::start) placeholders << id;
    });
    // The task is kept instead of awaited, so the polling below can run the event loop while the
    // answer is still streaming.
    auto task = f.bloc->send(QStringLiteral("讲个故事"), r.onCost(), r.onSuccess(), f.loggedIn());
    QTRY_COMPARE(placeholders.size(), 1);
    QTRY_COMPARE(f.last().status, MsgStatus::waiting);
    QCOMPARE(f.last().generateId, placeholders.first());
    QCOMPARE(finished.count(), 0);
    // Read before the stop, to show that stopping neither adds to the cost nor drops what has been
    // used.
    const int runningCost = f.last().cost;
    f.bloc->cancelSend();
    waitForRethrow(std::move(task));
    QCOMPARE(finished.count(), 1);

    QCOMPARE(f.last().status, MsgStatus::typing);
    QCOMPARE(f.last().content, QStringLiteral("第一段"));
    QCOMPARE(f.storedRows().last().content, QStringLiteral("第一段"));
    QCOMPARE(r.successes.size(), 1);
    QCOMPARE(r.successes.first().answer, QStringLiteral("第一段"));
    QCOMPARE(r.successes.first().cost, runningCost);
    QTRY_COMPARE(before - f.storedCoins(), qint64(runningCost));
    // The value under the proxy key must be the same as before the send: a stop by the user must
    // not change it.
    QCOMPARE(f.prefs->getString(AiChatBloc::kDynamicProxyUrlSpKey), proxyBefore);
    // Typed out by name: another message's end changes nothing.
    f.bloc->typeDone(f.live().at(f.live().size() - 2).generateId);
    QCOMPARE(f.last().status, MsgStatus::typing);
    f.bloc->system(QStringLiteral("提示"));
    // The answer is no longer the last message once the notice is added, so it has to be found by
    // its id; it goes from typing to success and the notice is untouched.
    f.bloc->typeDone(placeholders.first());
    QCOMPARE(f.live().at(f.live().size() - 2).status, MsgStatus::success);
    QCOMPARE(f.last().content, QStringLiteral("提示"));
}

// The same stream error ends in two ways. For a logged-in user the text starting with :: is an
// answer, reported as a success and charged; for a visitor with a key it becomes a system notice
// with status error, and no success is reported.
void TstAiChatSend::doubleColonErrorIsAnswerForUserAndNoticeForVisitor() {
    ChatFixture f;
    QVERIFY(f.start());
    // Malformed UTF-8 before any text is a stream error outside the marker table.
    f.openAi.route("POST", "/v1/chat/completions").sse(QList<QByteArray>{"\xff\xfe", delta("半")}, 10).chunked();
    Recorded r;
    const qint64 before = f.storedCoins();
    waitForRethrow(f.bloc->send(QStringLiteral("q1"), r.onCost(), r.onSuccess(), f.loggedIn()));
    QVERIFY(f.last().content.startsWith(QStringLiteral("::")));
    QCOMPARE(f.last().type, Message::kTypeAnswer);
    QCOMPARE(r.successes.size(), 1);
    QTRY_VERIFY(f.storedCoins() < before);

    waitForRethrow(f.bloc->send(QStringLiteral("q2"), r.onCost(), r.onSuccess(), ChatFixture::visitor("sk-v")));
    QCOMPARE(f.last().type, Message::kTypeSystem);
    QCOMPARE(f.last().status, MsgStatus::error);
    QVERIFY(f.last().content.startsWith(QStringLiteral("服务器请求异常，请联系开发人员。错误: ::")));
    // Still the one success from the first question.
    QCOMPARE(r.successes.size(), 1);
}

// The limits set in the test are 10 for the daily coins, 20 for the permanent ones and 100 for the
// sum. "daily" fails only the first with 5. "permanent" has 1, and its sum of 51 is also under
// 100, so this row also fixes that the permanent limit is checked before the sum. "total" passes
// both single limits with 50 and 30 and fails with 80.
void TstAiChatSend::gpt4LimitsRefuse_data() {
    QTest::addColumn<qint64>("coin");
    QTest::addColumn<qint64>("coinVip");
    QTest::addColumn<QString>("notice");  // "" = passes
    QTest::newRow("daily") << qint64(5) << qint64(500)
                           << QStringLiteral("对不起，您的免费屿值，低于限制: 10, 暂时无法使用 GPT4!");
    QTest::newRow("permanent") << qint64(50) << qint64(1)
                               << QStringLiteral(
                                      "对不起，您的永久屿值，低于限制: 20, 暂时无法使用 GPT4, "
                                      "永久屿值可以在我的页面查看，可以通过邀请朋友获得!");
    QTest::newRow("total") << qint64(50) << qint64(30)
                           << QStringLiteral(
                                  "对不起，您的 免费屿值 + 永久屿值，低于限制: 100, 暂时无法使用 GPT4, "
                                  "永久屿值可以在我的页面查看，可以通过邀请朋友获得!");
    QTest::newRow("passes") << qint64(800) << qint64(300) << QString();
}

void TstAiChatSend::gpt4LimitsRefuse() {
    QFETCH(qint64, coin);
    QFETCH(qint64, coinVip);
    QFETCH(QString, notice);
    ChatFixture f;
    QVERIFY(f.start());
    f.answerWith({QStringLiteral("ok")});
    const QJsonObject record{{"key", "sk-g4"},
                             {"url", ""},
                             {"securityUrl", ""},
                             {"type", 1},
                             {"lumoCoinTotalLimit", 100},
                             {"lumoCoinLimit", 10},
                             {"lumoCoinVipLimit", 20}};
    // The stored record is encrypted with the deployment's cipher, so the test has to write it
    // that way for its limits to be read.
    f.prefs->setString(
        AppWriterRepository::kGPT4RequestDataKey,
        testDeployment().cipher().encrypt(QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact))));
    UserAuthState user = f.loggedIn(coin, coinVip);
    user.useGPT4 = true;
    setGpt4ApiKey(QStringLiteral("sk-g4"));
    Recorded r;
    waitForRethrow(f.bloc->send(QStringLiteral("用GPT4"), r.onCost(), r.onSuccess(), user));
    if (notice.isEmpty()) {
        QCOMPARE(f.last().content, QStringLiteral("ok"));
        return;
    }
    QCOMPARE(f.last().content, notice);
    QCOMPARE(f.last().status, MsgStatus::error);
    QVERIFY(f.openAi.requests().isEmpty());
    // Unlike the refusal at zero balance, which swaps the question for a notice, this one comes
    // before the question is added at all.
    for (const Message &m : f.live()) QVERIFY(m.content != QStringLiteral("用GPT4"));  // question not added
}

void TstAiChatSend::versionFloorStopsBeforeAnything() {
    ChatFixture f;
    QVERIFY(f.start());
    // A floor of 9.0.0 is above the version under test, and the refusal shows the text that came
    // with the config. It appears as an answer, not as a system notice.
    setRemoteConfig(remoteConfig().copyWith(
        {.minAppVersionString = QStringLiteral("9.0.0"), .minAppVersionContent = QStringLiteral("请升级")}));
    Recorded r;
    QSignalSpy finished(f.bloc.get(), &AiChatBloc::answerFinished);  // once per send, however it ends
    waitForRethrow(f.bloc->send(QStringLiteral("q"), r.onCost(), r.onSuccess(), f.loggedIn()));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(f.last().content, QStringLiteral("请升级"));
    QCOMPARE(f.last().type, Message::kTypeAnswer);
    QVERIFY(f.openAi.requests().isEmpty());
}

void TstAiChatSend::unstorableMessageIsNotShownAsStored() {
    ChatFixture f;
    QVERIFY(f.start());
    {
        // The handles end with this block, but a TEMP trigger lasts as long as the connection, so
        // it is still in force for the messages below.
        QSqlDatabase db = testLocalDb().database();
        QSqlQuery q(db);
        QVERIFY(
            q.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON chat_message WHEN NEW.content = 'x' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    f.bloc->askSystem(QStringLiteral("x"));
    QCOMPARE(f.last().content, QStringLiteral("x"));
    QCOMPARE(f.last().status, MsgStatus::error);
    // A time of -1 together with the error status marks a message that is on screen but has no
    // row.
    QCOMPARE(f.last().createAt, qint64(-1));
    // The trigger refuses only the text 'x', so this message is stored, which shows that one
    // refusal does not block the next message.
    f.bloc->askSystem(QStringLiteral("y"));
    QCOMPARE(f.last().status, MsgStatus::success);
    QCOMPARE(f.storedRows().last().content, QStringLiteral("y"));
}

void TstAiChatSend::stopEndsTheSendBetweenSteps_data() {
    QTest::addColumn<QString>("step");
    QTest::newRow("resend delay") << QStringLiteral("resend delay");
    QTest::newRow("credentials before a page request") << QStringLiteral("credentials");
}

// A stop while no request is open ends the send at once, as a stop: nothing more is requested and
// the empty answer slot stays.
void TstAiChatSend::stopEndsTheSendBetweenSteps() {
    QFETCH(QString, step);
    ChatFixture f;
    QVERIFY(f.start());
    qputenv("XINGYU_DATA_DIR", f.dir.path().toUtf8());  // where a page would be written
    UserAuthState user = f.loggedIn();
    // The callback below writes the resend's task into this variable by reference, so it is
    // declared ahead of the send that may call it.
    QCoro::Task<> resend;
    AiChatBloc::OnResend onResend;
    QCoro::Task<> task;
    if (step == QLatin1String("resend delay")) {
        NetworkParam network = remoteConfig().networkParam;
        network.resendDelay = 30;
        setRemoteConfig(remoteConfig().copyWith({.networkParam = network}));
        // An empty answer asks for one resend, which waits the delay before its request.
        f.openAi.route("POST", "/v1/chat/completions").sse(QList<QByteArray>{"[DONE]"}).chunked();
        // Starts the resend without awaiting it and hands over no resend callback of its own, so a
        // second empty answer could not start another round.
        onResend = [&f, &resend, user](const QString &, const QString &question, bool) {
            resend = f.bloc->send(question, {}, {}, user, true);
        };
        waitForRethrow(f.bloc->send(QStringLiteral("问题"), {}, {}, user, false, onResend));
        // The first send is over and its one request was made; the resend has started but is still
        // in its delay, which is where the stop has to land.
        QCOMPARE(f.openAi.requestsTo("/v1/chat/completions").size(), 1);
        task = std::move(resend);
    } else {
        user.useApp = true;
        f.answerWith({QStringLiteral("index.html\n```html\n<p>不该出现</p>\n```\n")});
        const QString fetch = QStringLiteral("/v1/functions/Aliyun-OSS/executions");
        // Holds the send at the credentials fetch: the request arrives and is left without a
        // reply, so the completion request that would follow is not made.
        f.appwrite.server().route("POST", fetch).neverAnswer();
        task = f.bloc->send(QStringLiteral("做一个计算器"), {}, {}, user);
        QTRY_COMPARE(f.appwrite.server().requestsTo(fetch).size(), 1);
        QVERIFY(f.openAi.requests().isEmpty());
    }
    QVERIFY(f.bloc->state().busy());  // the answer slot waits

    f.bloc->cancelSend();
    waitForRethrow(std::move(task), std::chrono::seconds(10));  // not after the delay or the backend's time-out
    // The resend case keeps the one request of its first send; the page case never got as far as
    // asking.
    QCOMPARE(f.openAi.requestsTo("/v1/chat/completions").size(), step == QLatin1String("resend delay") ? 1 : 0);
    QCOMPARE(f.last().type, Message::kTypeAnswer);
    QCOMPARE(f.last().status, MsgStatus::typing);
    QCOMPARE(f.last().content, QString());
    QCOMPARE(f.storedRows().last().content, QString());
    // Environment variables belong to the whole process and would otherwise carry over into the
    // next test.
    qunsetenv("XINGYU_DATA_DIR");
}

// An answer that could not be kept is never asked for nor charged: the question's row is written
// first, and a store that refuses it ends the send with a notice.
void TstAiChatSend::unwritableStoreRefusesBeforeAskingOrCharging() {
    ChatFixture f;
    QVERIFY(f.start());
    f.answerWith({QStringLiteral("不该出现")});
    QSqlQuery q(testLocalDb().database());
    // SQLite's query_only makes writes on this connection fail while reads still work, so the bloc
    // can load its data but cannot keep a row.
    QVERIFY(q.exec("PRAGMA query_only = ON"));
    const qint64 before = f.storedCoins();
    Recorded r;
    QSignalSpy finished(f.bloc.get(), &AiChatBloc::answerFinished);
    waitForRethrow(f.bloc->send(QStringLiteral("你是谁？"), r.onCost(), r.onSuccess(), f.loggedIn()));
    QCOMPARE(finished.count(), 1);
    QVERIFY(f.toasts->texts().contains(AiChatBloc::kStoreNotWritableText));
    // The question stays on screen with the error status, so the user's text is not lost with the
    // refusal.
    QCOMPARE(f.last().content, QStringLiteral("你是谁？"));
    QCOMPARE(f.last().status, MsgStatus::error);
    QVERIFY(f.openAi.requests().isEmpty());
    QVERIFY(r.costs.isEmpty() && r.successes.isEmpty());
    QCOMPARE(f.coinUpdates(), 0);
    QCOMPARE(f.storedCoins(), before);
    QVERIFY(q.exec("PRAGMA query_only = OFF"));
    QVERIFY(f.storedRows().isEmpty());
}

void TstAiChatSend::runningAnswerRefusesQuestionsAndHelpEntries_data() {
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("kind");  // 0 a typed question, 1 a help question, 2 a help prompt
    QTest::newRow("typed question") << QStringLiteral("再问一个") << QString() << 0;
    QTest::newRow("help question") << QStringLiteral("怎么用？") << QStringLiteral("这样用。") << 1;
    QTest::newRow("help prompt") << QStringLiteral("翻译") << QStringLiteral("请翻译下面的话") << 2;
}

// While an answer streams, nothing new lands behind its placeholder and no second request starts:
// the answer ends whole under its own question, in the window and in the store.
void TstAiChatSend::runningAnswerRefusesQuestionsAndHelpEntries() {
    QFETCH(QString, question);
    QFETCH(QString, answer);
    QFETCH(int, kind);
    ChatFixture f;
    QVERIFY(f.start());
    f.openAi.route("POST", "/v1/chat/completions")
        .contentType("text/event-stream")
        .piece("data: " + delta(QStringLiteral("第一段")) + "\n\n")
        .piece("data: " + delta(QStringLiteral("第二段")) + "\n\n", 60000)
        .piece("data: [DONE]\n\n")
        .chunked();
    UserBloc user(f.services(), f.repository.get());
    // Holds plain pointers, so the user bloc, the chat bloc and the repository must outlive the
    // calls that use it.
    const ChatLogicContext context{
        .userBloc = &user, .aiChatBloc = f.bloc.get(), .appWriterRepository = f.repository.get()};
    Recorded r;
    auto running = f.bloc->send(QStringLiteral("讲个故事"), r.onCost(), r.onSuccess(), f.loggedIn());
    QTRY_COMPARE(f.last().status, MsgStatus::waiting);
    // Drops earlier toasts, so the check below can ask for exactly one, the refusal.
    f.toasts->shown.clear();

    QStringList asked;  // what a prompt hands to the chat page's send
    const auto ask = [&asked](const QString &text) { asked << text; };
    // Two entry points are covered: typed text goes through sendMessage, and both help kinds go
    // through chooseHelpEntry, whose flag tells a prompt from a question.
    if (kind == 0)
        waitForRethrow(sendMessage(f.services(), context, question));
    else
        chooseHelpEntry(*f.bloc, question, answer, kind == 2, ask);
    QVERIFY(asked.isEmpty());
    QCOMPARE(f.toasts->texts(), QStringList{AiChatBloc::kSendingRefusedText});
    // Just the running question and its partial answer: neither the refused question nor a help
    // answer was added.
    QCOMPARE(f.live().size(), 2);
    QCOMPARE(f.live().first().content, QStringLiteral("讲个故事"));
    QCOMPARE(f.last().content, QStringLiteral("第一段"));
    QCOMPARE(f.openAi.requests().size(), 1);

    f.bloc->cancelSend();
    waitForRethrow(std::move(running));
    QStringList stored;
    for (const MessagePo &row : f.storedRows()) stored << row.content;
    QCOMPARE(stored, (QStringList{QStringLiteral("讲个故事"), QStringLiteral("第一段")}));
    // Once the answer is typed out the same entry goes through.
    f.bloc->typeDone(f.last().generateId);
    // The typed question is checked for its refusal only; the help entries below can be repeated
    // without the completion server.
    if (kind == 0) return;
    chooseHelpEntry(*f.bloc, question, answer, kind == 2, ask);
    // A help prompt passes its text to the ask callback, to be sent from there. A help question is
    // answered from the entry itself, so question and answer are both added to the list.
    if (kind == 2) {
        QCOMPARE(asked, QStringList{answer});
    } else {
        QCOMPARE(f.last().content, answer);
        QCOMPARE(f.live().at(f.live().size() - 2).content, question);
    }
}

QTEST_GUILESS_MAIN(TstAiChatSend)
#include "tst_ai_chat_send.moc"
#include "support/process_services.h"

// A store that turns read-only after the question, or after the answer's first text: the answer
// stays on screen, marked as not stored, the notice blames the local data, never the server, and
// the charge follows what the store kept (the prompt's 34 units charged at the first text, plus
// whatever the row of the streamed text holds).
void TstAiChatSend::answerRefusedByTheStoreStaysShown_data() {
    // The number of stored rows at which the store turns read-only: 1 means just the question, 2
    // means the row with the answer's first text is there as well.
    QTest::addColumn<int>("rowsBeforeRefusal");
    QTest::newRow("refused before the answer's first text") << 1;
    QTest::newRow("refused after its first text") << 2;
}
void TstAiChatSend::answerRefusedByTheStoreStaysShown() {
    QFETCH(int, rowsBeforeRefusal);
    ChatFixture f;
    QVERIFY(f.start());
    // The pause of 300 between the pieces leaves time to see the wanted number of rows and close
    // the store before the next write.
    f.answerWith({QStringLiteral("我是"), QStringLiteral("小屿。")}, 300);
    const qint64 before = f.storedCoins();
    QSqlQuery q(testLocalDb().database());
    auto task = f.bloc->send(QStringLiteral("你是谁？"), {}, {}, f.loggedIn());
    // Polls the store itself, because the row count and not a signal decides the moment of the
    // refusal.
    QTRY_COMPARE_WITH_TIMEOUT(f.storedRows().size(), rowsBeforeRefusal, 20000);
    QVERIFY(q.exec("PRAGMA query_only = ON"));
    waitForRethrow(std::move(task));
    // Lifted only after the send has ended, so its final write of the answer was refused too.
    QVERIFY(q.exec("PRAGMA query_only = OFF"));
    QCOMPARE(f.last().type, Message::kTypeAnswer);
    QCOMPARE(f.last().content, QStringLiteral("我是小屿。"));
    QVERIFY(f.last().notStored);
    const QStringList toasts = f.toasts->texts();
    QVERIFY2(std::any_of(toasts.cbegin(), toasts.cend(),
                         [](const QString &t) { return t.startsWith(AiChatBloc::kAnswerNotWritableText); }),
             qPrintable(toasts.join('|')));
    QVERIFY2(std::none_of(toasts.cbegin(), toasts.cend(),
                          [](const QString &t) { return t.contains(QStringLiteral("服务器")); }),
             qPrintable(toasts.join('|')));

    const QList<MessagePo> rows = f.storedRows();
    QCOMPARE(rows.size(), rowsBeforeRefusal);
    // With no answer row nothing was kept, so the cost counts as 0. With one, its cost belongs to
    // the first text only, as the later text did not reach the store.
    const int kept = rows.size() > 1 ? rows.last().cost : 0;
    if (rows.size() > 1) QCOMPARE(rows.last().content, QStringLiteral("我是"));
    // Two balance updates are expected in both cases, even when the second leaves the total
    // unchanged.
    QTRY_COMPARE(f.coinUpdates(), 2);
    // The prompt's 34 units were charged at the first text and are the lower bound: with kept = 0
    // the total is 34, and a kept row raises it only where its cost is higher.
    QCOMPARE(before - f.storedCoins(), qint64(std::max(34, kept)));
}
