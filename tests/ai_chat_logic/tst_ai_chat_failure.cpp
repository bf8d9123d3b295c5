// Failure handling: notices, silent resends, fresh keys, proxy rotation and security mode.
#include <QtTest>

#include "ai_chat/logic/send_message.h"
#include "authentication/user/user_bloc.h"
#include "chat_fixture.h"
#include "support/openai_wire.h"
#include "support/process_services.h"
#include "zhttp/http_error.h"

namespace {

// Put into the proxy list as its one entry, so a rotation can be recognised by this address
// turning up in the stored proxy preference.
const QString kElsewhere = QStringLiteral("http://127.0.0.1:1");  // never contacted

// The arguments of one onResend call, kept so that a test can count and inspect the calls after
// the handler has finished.
struct Resend {
    QString key;
    QString question;
    bool flag = false;
};

// A logged-in user controller with a stored server key, as after a login earlier today.
std::unique_ptr<UserBloc> loggedInUserBloc(ChatFixture &f) {
    // Preferences hold keys encrypted with the deployment's cipher; a plain value here would not
    // be read back as sk-server.
    f.prefs->setString(UserBloc::kServerKeyKey, testDeployment().cipher().encrypt(QStringLiteral("sk-server")));
    f.prefs->setInt(UserBloc::kServerKeyUpdateTimeKey, f.clock->nowMs());
    setCurrentUserId(f.userId);
    // The controller gets a bare pointer to the fixture's repository, so the fixture must outlive
    // it. The tests ensure this by declaring the fixture first.
    auto userBloc = std::make_unique<UserBloc>(f.services(), f.repository.get());
    waitForRethrow(userBloc->init(f.loggedIn()));
    return userBloc;
}

// A visitor controller with a stored private key.
std::unique_ptr<UserBloc> visitorUserBloc(ChatFixture &f) {
    // This is the preference for the user's own key, separate from the server key above, and no
    // user id is set for a visitor.
    f.prefs->setString(UserBloc::kPrivateKeyKey, testDeployment().cipher().encrypt(QStringLiteral("sk-mine")));
    auto userBloc = std::make_unique<UserBloc>(f.services(), f.repository.get());
    waitForRethrow(userBloc->init(VisitorState{}));
    return userBloc;
}

}  // namespace

// Covers failure handling at three depths. streamMarkers() calls the controller's send() without a
// resend callback, so a failure ends in its notice. requestErrors() and the rejected-key case hand
// an error straight to the failure handler. The remaining two run sendMessage() with its real
// callbacks, so resends really reach the fake server. Each test or row builds its own ChatFixture,
// and start() must succeed before the configuration is changed, because it writes proxy and
// time-out values of its own.
class TstAiChatFailure : public QObject {
    Q_OBJECT
private slots:
    void streamMarkers_data();
    void streamMarkers();
    void emptyAnswerResentOnceThenNoticeThenSecurityMode();
    void requestErrors_data();
    void requestErrors();
    void serverKeyRejectedFetchesNewKeyAndResendsOnce();
    void stopBeforeFirstByteIsNoFailure_data();
    void stopBeforeFirstByteIsNoFailure();
};

// The marker column only selects the setup in streamMarkers(); the rotates column says whether the
// stored proxy address must change afterwards.
void TstAiChatFailure::streamMarkers_data() {
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("rotates");
    QTest::newRow("context_full")
        << "context_full"
        << QStringLiteral(
               "上下文容量已满，请 <右上角, 清空对话记录> 或者 <左上角, 关闭上下文对话> 或者 <降低问题复杂度> ~")
        << false;
    QTest::newRow("pre_cost_error") << "pre_cost_error"
                                    << QStringLiteral(
                                           "当前屿值不足以支撑当前问题，请 <清空上下文> 或 <关闭GPT4> 或 "
                                           "<充值永久屿值> 或 <明天再来体验>，Android/Windows/Mac 已支持充值 ~")
                                    << false;
    QTest::newRow("connect_timeout") << "connect_timeout" << QStringLiteral("请求超时, 请更换网络或者稍后重试 ~")
                                     << true;
    // A model the service does not offer is named, and no other proxy or key is tried.
    QTest::newRow("model_not_found") << "model_not_found"
                                     << QStringLiteral(
                                            "模型服务不提供「gpt-5.6-terra」（与密钥无关），请联系开发者更新模型配置。")
                                     << false;
    // There is no dedicated wording for this code, so the notice quotes the raw marker between its
    // delimiters.
    QTest::newRow("invalid_api_key") << "invalid_api_key"
                                     << QStringLiteral(
                                            "服务器请求异常，请联系开发人员。错误: ::::||invalid_api_key::::||")
                                     << true;
}

void TstAiChatFailure::streamMarkers() {
    QFETCH(QString, marker);
    QFETCH(QString, notice);
    QFETCH(bool, rotates);
    ChatFixture f;
    QVERIFY(f.start());
    NetworkParam network = remoteConfig().networkParam;
    // Shortened from the fixture's 3000 ms so that the time-out row, whose first piece comes after
    // 2000 ms, gives up before the text arrives.
    network.streamReceiveTimeOutMil = 300;
    // start() listed the fake server as the one proxy; with this list a rotation has a different
    // address to move to.
    setRemoteConfig(remoteConfig().copyWith({.proxyUrlList = QStringList{kElsewhere}, .networkParam = network}));
    UserAuthState user = f.loggedIn();
    // With a limit of one token the question alone is already too long.
    if (marker == "context_full") setRemoteConfig(remoteConfig().copyWith({.streamUsedMaxTokenLimitGPT35 = 1}));
    // Lowers the balance only in the state passed to send(); the stored document still holds 1000
    // and 500. The row therefore depends on the check using the passed state.
    if (marker == "pre_cost_error") user = f.loggedIn(1, 0);
    if (marker == "connect_timeout")  // headers at once, then silence
        f.openAi.route("POST", "/v1/chat/completions")
            .contentType("text/event-stream")
            .piece("data: " + delta(QStringLiteral("太晚了")) + "\n\n", 2000)
            .chunked();
    // Assigning to the route replaces its whole response, here with a plain JSON 401 in place of a
    // stream.
    if (marker == "invalid_api_key")
        f.openAi.route("POST", "/v1/chat/completions") =
            FakeResponse::json(401, QByteArray(R"({"error":{"code":"invalid_api_key"}})"));
    // The model named here must be the one in the row's notice, since the notice repeats it.
    if (marker == "model_not_found")
        f.openAi.route("POST", "/v1/chat/completions") = OpenAiWire::modelNotFound(QStringLiteral("gpt-5.6-terra"));

    // No onResend: the handling ends in the notice.
    waitForRethrow(f.bloc->send(QStringLiteral("一个很长很长的问题"), {}, {}, user));
    QCOMPARE(f.last().content, notice);
    QCOMPARE(f.last().status, MsgStatus::error);
    // The notice has to be in the database as well as in the live list, or it would be gone when
    // the session is loaded again.
    QCOMPARE(f.storedRows().last().content, notice);
    QCOMPARE(f.prefs->getString(AiChatBloc::kDynamicProxyUrlSpKey), rotates ? kElsewhere : f.proxy());
    // Gives a charge that might run after send() has returned the time to reach the fake server;
    // checking at once could pass too early.
    QTest::qWait(20);
    QCOMPARE(f.coinUpdates(), 0);  // nothing arrived, nothing charged
}

void TstAiChatFailure::emptyAnswerResentOnceThenNoticeThenSecurityMode() {
    ChatFixture f;
    QVERIFY(f.start());
    // A well-formed stream that ends without any text: the request succeeds and still counts as a
    // failure.
    f.openAi.route("POST", "/v1/chat/completions").sse(QList<QByteArray>{"[DONE]"}).chunked();
    auto userBloc = loggedInUserBloc(f);
    ChatLogicContext context{
        .userBloc = userBloc.get(), .aiChatBloc = f.bloc.get(), .appWriterRepository = f.repository.get()};

    // The first answer is empty, which triggers one resend; that is empty too and ends in the
    // notice. The resend may outlast the awaited call, so the checks below poll.
    waitForRethrow(sendMessage(f.services(), context, QStringLiteral("空答案")));
    QTRY_COMPARE(f.openAi.requestsTo("/v1/chat/completions").size(), 2);
    QTRY_COMPARE(f.last().type, Message::kTypeSystem);
    // Host and port without the scheme, the form in which the notice names the server; the later
    // check for "http" guards the same rule.
    const QString host = f.openAi.baseUrl().authority();
    QCOMPARE(f.last().content,
             host + QStringLiteral(
                        ", 无法访问星屿服务器，可以尝试到 <我的页面> 切换到 <安全模式> 或者 <切换网络，重启APP>"));
    QVERIFY(!f.last().content.contains(QStringLiteral("http")));
    QCOMPARE(f.toasts->texts().count(QStringLiteral("问题有点复杂, 小屿正在努力思考, 再等会儿吧!")), 1);
    int questions = 0;
    // Adds the comparison as 0 or 1. A total of 1 shows that the resend reused the question
    // already in the list.
    for (const Message &m : f.live()) questions += m.content == QStringLiteral("空答案");
    QCOMPARE(questions, 1);
    // A single failure, even after its resend, must not switch the mode yet.
    QVERIFY(!f.prefs->getBool(AiChatBloc::kAutoEnableSecuritySpKey));

    // A second such failure within the window switches security mode on.
    f.clock->advance(1000);
    waitForRethrow(sendMessage(f.services(), context, QStringLiteral("又是空答案")));
    // The total is cumulative: two questions with one resend each make four requests.
    QTRY_COMPARE(f.openAi.requestsTo("/v1/chat/completions").size(), 4);
    QTRY_VERIFY(f.prefs->getBool(AiChatBloc::kAutoEnableSecuritySpKey));
    // The fake clock stands still between calls, so the stored time can be compared exactly.
    QCOMPARE(f.prefs->getInt(AiChatBloc::kAutoEnableSecurityTimeSpKey), f.clock->nowMs());
}

// Each row describes one error, the state of the user and whether a resend is still possible. The
// last two columns hold the outcome, where an empty notice and a "-" key mean that nothing of that
// kind happens.
void TstAiChatFailure::requestErrors_data() {
    QTest::addColumn<int>("status");  // 0: no response
    QTest::addColumn<int>("kind");    // HttpError::Kind, -1: a plain exception
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("visitor");
    QTest::addColumn<bool>("usePrivateKey");
    QTest::addColumn<bool>("useGPT4");
    QTest::addColumn<bool>("withResend");
    QTest::addColumn<QString>("notice");     // "" = no notice
    QTest::addColumn<QString>("resendKey");  // "-" = no resend

    const int status = int(HttpError::Kind::Status);
    // The user's own key was rejected, so no resend follows although one is possible: there is no
    // server key to swap in for it.
    QTest::newRow("401 private key, visitor") << 401 << status << QByteArray("{}") << true << true << false << true
                                              << QStringLiteral("Key出错请检查账号状态和账号余额！！") << "-";
    QTest::newRow("401 private key, GPT4, resent question")
        << 401 << status << QByteArray("{}") << false << true << true << false
        << QStringLiteral("GPT4暂不可用! Key出错请检查账号状态和账号余额！！") << "-";
    // A gateway error says nothing against the key, so the resend carries the same sk-server and
    // no notice appears.
    QTest::newRow("504 logged in: resend with the same key")
        << 504 << status << QByteArray("gateway") << false << false << false << true << QString() << "sk-server";
    // The same error as in the row above, but without a callback: that alone turns the silent
    // resend into a notice with status and body.
    QTest::newRow("504 on a resend: notice")
        << 504 << status << QByteArray("gateway") << false << false << false << false
        << QStringLiteral("服务器请求异常，请联系开发人员，错误编码: 504, 错误信息: gateway") << "-";
    QTest::newRow("504 visitor: notice") << 504 << status << QByteArray("gw") << true << true << false << true
                                         << QStringLiteral(
                                                "服务器请求异常，请联系开发人员，错误编码: 504, 错误信息: gw")
                                         << "-";
    QTest::newRow("400")
        << 400 << status << QByteArray("{}") << false << false << false << true
        << QStringLiteral(
               "上下文容量已满，请 <右上角, 清空对话记录> 或者 <左上角, 关闭上下文对话> 或者 <降低问题复杂度>")
        << "-";
    QTest::newRow("no response, on a resend")
        << 0 << int(HttpError::Kind::Connection) << QByteArray() << false << false << false << false
        << QStringLiteral("请将错误信息反馈给开发者: refused") << "-";
    // The body is quoted only up to the service's domain: "at api.xingyu.local" becomes "at api".
    QTest::newRow("service host hidden") << 500 << status << QByteArray("at api.xingyu.local") << false << false
                                         << false << true
                                         << QStringLiteral(
                                                "服务器请求异常，请联系开发人员，错误编码: 500, 错误信息: at api")
                                         << "-";
    // A plain exception carries neither kind nor status, so its text is what is left to tell a
    // time-out from other errors.
    QTest::newRow("plain time-out") << 0 << -1 << QByteArray() << false << false << false << true
                                    << QStringLiteral("请求超时, 请更换网络或者稍后重试。") << "-";
    // The name in the notice comes from the message in the error body, so the user sees which
    // model was refused.
    QTest::newRow("404 model not offered: named, no fresh key")
        << 404 << status
        << OpenAiWire::errorBody("The model `gpt-4-0613` does not exist", "invalid_request_error",
                                 QStringLiteral("model_not_found"))
        << false << false << false << true
        << QStringLiteral("模型服务不提供「gpt-4-0613」（与密钥无关），请联系开发者更新模型配置。") << "-";
    QTest::newRow("cancel keeps the slot")
        << 0 << int(HttpError::Kind::Cancelled) << QByteArray() << false << false << false << true << QString() << "-";
}

void TstAiChatFailure::requestErrors() {
    QFETCH(int, status);
    QFETCH(int, kind);
    QFETCH(QByteArray, body);
    QFETCH(bool, visitor);
    QFETCH(bool, usePrivateKey);
    QFETCH(bool, useGPT4);
    QFETCH(bool, withResend);
    QFETCH(QString, notice);
    QFETCH(QString, resendKey);
    ChatFixture f;
    QVERIFY(f.start());
    setRemoteConfig(remoteConfig().copyWith({.proxyUrlList = QStringList{kElsewhere}}));
    // Puts the question into the session first, as a real send would have done before its request
    // failed.
    f.bloc->askSystem(QStringLiteral("问题"));
    // Taken after the question was added, so the rows without a notice can show that the handler
    // added or removed no message.
    const qsizetype before = f.live().size();

    UserAuthState user = f.loggedIn();
    user.usePrivateKey = usePrivateKey;
    // The private key is present in each logged-in row; usePrivateKey alone decides whether it is
    // the key in use.
    user.aiKeyState = {KeyStatus::exist, QStringLiteral("sk-mine")};
    const UserState state = visitor ? UserState(ChatFixture::visitor("sk-mine")) : UserState(user);
    // Wrapping both kinds in an exception_ptr lets one call pass a plain exception or an HttpError
    // with its status and body.
    const std::exception_ptr error =
        kind < 0 ? std::make_exception_ptr(std::runtime_error("Connection timed out"))
                 : std::make_exception_ptr(HttpError(HttpError::Kind(kind), QStringLiteral("refused"), status, body));
    QList<Resend> resends;
    // Left empty unless the row asks for it. The handler sees an empty callback as "already
    // resent", which is what limits a question to one resend.
    AiChatBloc::OnResend onResend;
    if (withResend)
        onResend = [&resends](const QString &k, const QString &q, bool flag) { resends.append({k, q, flag}); };

    waitForRethrow(AiChatBlocTestAccess::failures(*f.bloc).handleRequestError(
        state, error, onResend, QStringLiteral("问题"), usePrivateKey, usePrivateKey ? "sk-mine" : "sk-server",
        useGPT4));
    // Stands before the branches, so the move to the other proxy is expected in each row, whether
    // a notice, a resend or neither follows.
    QCOMPARE(f.prefs->getString(AiChatBloc::kDynamicProxyUrlSpKey), kElsewhere);
    if (notice.isEmpty()) {
        QCOMPARE(f.live().size(), before);
    } else {
        QCOMPARE(f.last().content, notice);
        QCOMPARE(f.last().status, MsgStatus::error);
    }
    if (resendKey == "-") {
        QVERIFY(resends.isEmpty());
    } else {
        QCOMPARE(resends.size(), 1);
        QCOMPARE(resends.first().key, resendKey);
        // A resend is silent in the chat itself; the toast is the one sign of it for the user.
        QVERIFY(f.toasts->texts().contains(QStringLiteral("问题有点复杂, 小屿正在努力思考, 再等会儿吧!")));
    }
}

void TstAiChatFailure::serverKeyRejectedFetchesNewKeyAndResendsOnce() {
    ChatFixture f;
    QVERIFY(f.start());
    // The account document lists the key that is about to be rejected, which is how the handler
    // can find the account to mark.
    const QString account = f.appwrite.addDocument(AppWriterRepository::kAiAccountCollection,
                                                   {{"apiKeys", QJsonArray{"sk-server"}}, {"state", 1}});
    // Stands in for the server function that hands out keys, so the fresh key is recognisable
    // later in the request and in the user state.
    f.appwrite.onFunction(QStringLiteral("Api-Key-Request"), [](const FakeAppwrite::Call &) {
        return FakeAppwrite::envelope(1, QStringLiteral("ok"), QStringLiteral("apiKeys"), QJsonArray{"sk-new"});
    });
    auto userBloc = loggedInUserBloc(f);
    ChatLogicContext context{
        .userBloc = userBloc.get(), .aiChatBloc = f.bloc.get(), .appWriterRepository = f.repository.get()};
    f.answerWith({QStringLiteral("新的回答")});
    f.bloc->askSystem(QStringLiteral("问题"));
    f.bloc->system(QStringLiteral("answer slot"));  // stands for the first try's answer slot
    // Uses the real callbacks of a send instead of a recorder, so the resend goes through key
    // storage, request and answer.
    const SendCallbacks callbacks = makeSendCallbacks(f.services(), context, QStringLiteral("问题"), userBloc->state());

    // The first request is never made; its 401 is passed in directly with the server key it would
    // have used.
    waitForRethrow(AiChatBlocTestAccess::failures(*f.bloc).handleRequestError(
        userBloc->state(), std::make_exception_ptr(HttpError(HttpError::Kind::Status, "unauthorized", 401, "{}")),
        callbacks.onResend, QStringLiteral("问题"), false, QStringLiteral("sk-server"), false));

    // The rejected key's account keeps the negated status: state goes from 1 to -401.
    QCOMPARE(f.appwrite.document(AppWriterRepository::kAiAccountCollection, account).value("state").toInt(), -401);
    QTRY_COMPARE(f.last().content, QStringLiteral("新的回答"));
    QTRY_COMPARE(f.last().status, MsgStatus::typing);  // the resend is over, not only its first piece
    // One request in total, because the first failure was simulated: this one is the resend.
    QCOMPARE(f.openAi.requestsTo("/v1/chat/completions").size(), 1);
    QCOMPARE(f.openAi.lastRequest().header("Authorization"), QByteArray("Bearer sk-new"));
    // The new key must also replace the old one in the user state, or the next question would
    // start with the rejected key again.
    QCOMPARE(common(userBloc->state()).serverKeyState.value, QStringLiteral("sk-new"));
    int questions = 0;
    for (const Message &m : f.live()) questions += m.content == QStringLiteral("问题");
    QCOMPARE(questions, 1);
}

void TstAiChatFailure::stopBeforeFirstByteIsNoFailure_data() {
    QTest::addColumn<bool>("visitor");
    QTest::addColumn<bool>("headersFirst");  // the answer's head came, no text yet
    QTest::newRow("logged in, no head yet") << false << false;
    QTest::newRow("logged in, head but no text") << false << true;
    QTest::newRow("visitor, no head yet") << true << false;
}

// Two stops in a row before any text: neither is a failure. No resend and its toast, no
// security-mode count or advice, no other proxy; the empty answer slot stays, charged nothing.
void TstAiChatFailure::stopBeforeFirstByteIsNoFailure() {
    QFETCH(bool, visitor);
    QFETCH(bool, headersFirst);
    ChatFixture f;
    QVERIFY(f.start());
    setRemoteConfig(remoteConfig().copyWith({.proxyUrlList = QStringList{kElsewhere}}));
    // Both branches leave the client waiting without text. With the head sent, the text is due
    // only after 60 seconds, far beyond the stop and the 3000 ms receive time-out.
    if (headersFirst)
        f.openAi.route("POST", "/v1/chat/completions")
            .contentType("text/event-stream")
            .piece("data: " + delta(QStringLiteral("太晚了")) + "\n\n", 60000)
            .chunked();
    else
        f.openAi.route("POST", "/v1/chat/completions").neverAnswer();
    auto userBloc = visitor ? visitorUserBloc(f) : loggedInUserBloc(f);
    ChatLogicContext context{
        .userBloc = userBloc.get(), .aiChatBloc = f.bloc.get(), .appWriterRepository = f.repository.get()};
    const qint64 coins = f.storedCoins();

    // Two rounds, because two failures close together are what switches security mode on; a single
    // stop could be miscounted unnoticed.
    for (int round = 1; round <= 2; ++round) {
        // Not awaited here: the send has to be under way while the test stops it.
        auto task = sendMessage(f.services(), context, QStringLiteral("问题%1").arg(round));
        // Waits until the request has arrived, so the stop hits a send in flight and not one still
        // being prepared. The count equals the round as long as no stop causes a resend.
        QTRY_COMPARE(f.openAi.requestsTo("/v1/chat/completions").size(), round);
        f.bloc->cancelSend();
        // The stopped send must finish normally; an exception from it would be rethrown here and
        // fail the test.
        waitForRethrow(std::move(task));
        QCOMPARE(f.last().type, Message::kTypeAnswer);
        QCOMPARE(f.last().status, MsgStatus::typing);
        QCOMPARE(f.last().content, QString());
        QCOMPARE(f.storedRows().last().content, QString());
        QCOMPARE(f.storedRows().last().type, Message::kTypeAnswer);
        // Ends the typing state of this round's slot, found by its generateId, before the next
        // question is sent.
        f.bloc->typeDone(f.last().generateId);
    }
    QCOMPARE(f.toasts->texts(), QStringList{});
    QCOMPARE(f.openAi.requestsTo("/v1/chat/completions").size(), 2);
    QCOMPARE(f.prefs->getString(AiChatBloc::kDynamicProxyUrlSpKey), f.proxy());
    // Checks that the entry is absent, not merely zero, so even a count that was written and reset
    // would be noticed.
    QVERIFY(!f.prefs->contains(QStringLiteral("kTouchSecurityTimesSpKey")));
    QVERIFY(!f.prefs->getBool(AiChatBloc::kAutoEnableSecuritySpKey));
    // Compares the sum of both coin fields in the stored document with the value read before the
    // first round.
    QCOMPARE(f.storedCoins(), coins);
}

QTEST_GUILESS_MAIN(TstAiChatFailure)
#include "tst_ai_chat_failure.moc"
#include "support/process_services.h"
