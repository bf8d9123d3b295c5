// Private mode with the user's own OpenAI-compatible service: the question goes there with the
// user's key and chosen model, the service's proxy sees nothing, the thinking is stored beside the
// answer and survives a restart; a model the service dropped ends in a notice that asks for another.
// On the proxy the thinking is charged only when the operators switch it on.
#include <QLoggingCategory>
#include <QtTest>

#include "ai_chat/logic/partial_answer_row.h"
#include "ai_chat/logic/private_endpoint.h"
#include "chat_fixture.h"
#include "support/compatible_server.h"

namespace {

// Plays two servers against each other: f.openAi stands for the proxy and a CompatibleServer for
// the user's own service, and both record what reaches them. Where a question goes depends on the
// address and model in the preferences together with the user state handed to ask(), so a test
// sets these up first, asks, and then looks at the requests on both sides and at the messages
// shown and stored. The last test sends nothing and writes a partial answer directly.
const QString kOwnKey = QStringLiteral("sk-own-1234");

// A logged-in user with a private key in place. With gpt4 set, the private key stays switched on
// as well, so both choices compete for the same question.
UserAuthState onOwnKey(const ChatFixture &f, bool gpt4 = false) {
    UserAuthState user = f.loggedIn();
    user.usePrivateKey = true;
    user.useGPT4 = gpt4;
    user.aiKeyState = {KeyStatus::exist, kOwnKey};
    return user;
}

// Returns once the send has finished and rethrows its failure, so the caller can read requests,
// messages and rows right away. The callbacks do nothing, as the tests read the cost from the
// message itself.
void ask(ChatFixture &f, const UserState &user, const QString &question = QStringLiteral("天空为什么是蓝的？")) {
    auto noCost = [](const Coin &) {};
    auto noSuccess = [](int, double, bool, const QString &) {};
    waitForRethrow(f.bloc->send(question, noCost, noSuccess, user));
}

}  // namespace

class TstOwnService : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests and silences the debug output of the xingyu categories; warnings
    // still show.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("xingyu.*.debug=false")); }
    void questionGoesToTheOwnServiceWithItsThinking_data();
    void questionGoesToTheOwnServiceWithItsThinking();
    void visitorUsesTheOwnServiceToo();
    void gpt4StaysOnTheProxyWithoutTheUsersKey();
    void withoutAnAddressNothingChanges();
    void droppedModelAsksForAnother_data();
    void droppedModelAsksForAnother();
    void proxyChargesThinkingOnlyWhenSwitchedOn();
    void thinkingOfACutOffAnswerIsKept();
};

// basePath is where the server listens and typed is what the user adds to its root address. The
// rows cover a missing /v1, a trailing slash and a longer path that must be kept. Each row also
// sends the thinking in a different form: in a field of its own under one of two names, or inside
// think tags in the answer text.
void TstOwnService::questionGoesToTheOwnServiceWithItsThinking_data() {
    QTest::addColumn<QString>("basePath");
    QTest::addColumn<QString>("typed");  // what the user typed after the server's address
    QTest::addColumn<int>("dialect");
    QTest::newRow("reasoning_content, base without /v1") << "/v1"
                                                         << "" << int(CompatibleServer::Dialect::ReasoningContent);
    QTest::newRow("reasoning, base with /v1/") << "/v1"
                                               << "/v1/" << int(CompatibleServer::Dialect::Reasoning);
    QTest::newRow("think tags, compatible-mode base")
        << "/compatible-mode/v1"
        << "/compatible-mode/v1" << int(CompatibleServer::Dialect::ThinkTags);
}

void TstOwnService::questionGoesToTheOwnServiceWithItsThinking() {
    QFETCH(QString, basePath);
    QFETCH(QString, typed);
    QFETCH(int, dialect);
    ChatFixture f;
    QVERIFY(f.start());
    CompatibleServer own(basePath, kOwnKey, {QStringLiteral("deepseek-reasoner"), QStringLiteral("deepseek-chat")});
    QVERIFY(own.start());
    own.answer({QStringLiteral("用户问天空，"), QStringLiteral("想到瑞利散射。")},
               {QStringLiteral("因为"), QStringLiteral("瑞利散射。")}, CompatibleServer::Dialect(dialect));
    // Takes the bare root address plus the typed path, while the other tests use own.baseUrl() as
    // it is.
    QVERIFY(f.prefs->setPrivateBaseUrl(own.server().baseUrl().toString() + typed));
    QVERIFY(f.prefs->setPrivateModel(QStringLiteral("deepseek-reasoner")));

    // Thinking shows while it streams, before any answer text.
    bool sawThinkingAlone = false;
    // The streaming state is gone once ask() returns, so it has to be caught on the way. The flag
    // stays true after the first state that has thinking but no answer text yet.
    QObject::connect(f.bloc.get(), &AiChatBloc::stateChanged, f.bloc.get(),
                     [&](const AiChatState &, const AiChatState &s) {
                         const MessageList &m = s.session.messages;
                         if (m.streamingReasoning() && (!m.streamingText() || m.streamingText()->isEmpty()))
                             sawThinkingAlone = true;
                     });
    ask(f, onOwnKey(f));

    QCOMPARE(own.chatRequests().size(), 1);
    const RecordedRequest sent = own.chatRequests().first();
    QCOMPARE(sent.header("Authorization"), QByteArray("Bearer ") + kOwnKey.toUtf8());
    QCOMPARE(sent.json().value("model").toString(), QStringLiteral("deepseek-reasoner"));
    QVERIFY(sent.json().value("stream").toBool());
    QVERIFY(f.openAi.requests().isEmpty());  // the proxy saw nothing
    QVERIFY(sawThinkingAlone);

    const Message shown = f.last();
    QCOMPARE(shown.content, QStringLiteral("因为瑞利散射。"));
    // Compared without the white space around it; the two pieces must be joined in order, and none
    // of the thinking may be left in the content checked above.
    QCOMPARE(shown.reasoning.trimmed(), QStringLiteral("用户问天空，想到瑞利散射。"));
    QVERIFY(shown.reasoningMs > 0);
    // Reads the row back from the store, so the three comparisons show that text, thinking and
    // thinking time survive the conversion both ways.
    const Message stored = fromMessagePo(f.storedRows().last());
    QCOMPARE(stored.content, shown.content);
    QCOMPARE(stored.reasoning, shown.reasoning);
    QCOMPARE(stored.reasoningMs, shown.reasoningMs);

    // The next question's context carries the answer, never the thinking.
    f.bloc->typeDone(shown.generateId);
    UserAuthState user = onOwnKey(f);
    // Without this flag the check for the earlier answer would have no context to find it in.
    user.useContext = true;
    ask(f, user, QStringLiteral("再说一遍"));
    const QString context = QString::fromUtf8(own.chatRequests().last().body);
    QVERIFY(context.contains(QStringLiteral("因为瑞利散射。")));
    // The probe needs the leading "想到": "瑞利散射" alone is also part of the answer, which is rightly
    // in the context.
    QVERIFY(!context.contains(QStringLiteral("想到瑞利散射")));

    // A restart reads the thinking back.
    f.bloc.reset();
    f.bloc = std::make_unique<AiChatBloc>(f.services(), f.repository.get(), nullptr, f.spells.get());
    waitForRethrow(f.bloc->init());
    bool found = false;
    // Searches by text, because the second question and its answer come after this one. If no
    // message matches, found stays false and the test fails.
    for (const Message &m : f.live().toList())
        if (m.content == QStringLiteral("因为瑞利散射。")) found = m.reasoning == shown.reasoning;
    QVERIFY(found);
}

// No answer is scripted here, so the text at the end is the one CompatibleServer gives by default.
// The model name has a colon and must arrive unchanged.
void TstOwnService::visitorUsesTheOwnServiceToo() {
    ChatFixture f;
    QVERIFY(f.start());
    CompatibleServer own(QStringLiteral("/v1"), kOwnKey, {QStringLiteral("qwen3:8b")});
    QVERIFY(own.start());
    QVERIFY(f.prefs->setPrivateBaseUrl(own.baseUrl()));
    QVERIFY(f.prefs->setPrivateModel(QStringLiteral("qwen3:8b")));
    ask(f, ChatFixture::visitor(kOwnKey));
    QCOMPARE(own.chatRequests().size(), 1);
    QCOMPARE(own.chatRequests().first().json().value("model").toString(), QStringLiteral("qwen3:8b"));
    QVERIFY(f.openAi.requests().isEmpty());
    QCOMPARE(f.last().content, QStringLiteral("好的。"));
}

// The user has an own address, model and key, yet the GPT-4 choice wins. Both directions are
// checked: the own server gets no request of any kind, and the proxy gets the GPT-4 key in the
// header and the user's key nowhere in the body.
void TstOwnService::gpt4StaysOnTheProxyWithoutTheUsersKey() {
    ChatFixture f;
    QVERIFY(f.start());
    CompatibleServer own(QStringLiteral("/v1"), kOwnKey, {QStringLiteral("deepseek-chat")});
    QVERIFY(own.start());
    QVERIFY(f.prefs->setPrivateBaseUrl(own.baseUrl()));
    QVERIFY(f.prefs->setPrivateModel(QStringLiteral("deepseek-chat")));
    setGpt4ApiKey(QStringLiteral("sk-gpt4-service"));
    f.answerWith({QStringLiteral("四")});
    ask(f, onOwnKey(f, true));
    QVERIFY(own.server().requests().isEmpty());  // the service's key never reaches the user's address
    const QList<RecordedRequest> proxied = f.openAi.requestsTo("/v1/chat/completions");
    QCOMPARE(proxied.size(), 1);
    QCOMPARE(proxied.first().header("Authorization"), QByteArray("Bearer sk-gpt4-service"));
    QVERIFY(!proxied.first().body.contains(kOwnKey.toUtf8()));
}

void TstOwnService::withoutAnAddressNothingChanges() {
    ChatFixture f;
    QVERIFY(f.start());
    // A model alone (no address) is not an own service.
    QVERIFY(f.prefs->setPrivateModel(QStringLiteral("deepseek-chat")));
    // Checks the decision itself before the question shows its effect: a private key and a model
    // give no endpoint while the address is not set.
    QVERIFY(!PrivateEndpoint::forState(*f.prefs, onOwnKey(f)));
    f.answerWith({QStringLiteral("老样子")});
    ask(f, onOwnKey(f));
    const QList<RecordedRequest> proxied = f.openAi.requestsTo("/v1/chat/completions");
    QCOMPARE(proxied.size(), 1);
    QCOMPARE(proxied.first().json().value("model").toString(), f.services().deployment.chatModel);
    QCOMPARE(f.last().content, QStringLiteral("老样子"));
    QVERIFY(f.last().reasoning.isEmpty());
    QCOMPARE(f.storedRows().last().extraJson, QString());  // rows without thinking are as before
}

void TstOwnService::droppedModelAsksForAnother_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("404 model_not_found") << 404;
    QTest::newRow("400 Model Not Exist") << 400;
}

// The model is still listed when it is chosen and is taken off the list afterwards, so the failure
// comes from the question itself. Services report this with different status codes, and both must
// lead to the same notice.
void TstOwnService::droppedModelAsksForAnother() {
    QFETCH(int, status);
    ChatFixture f;
    QVERIFY(f.start());
    CompatibleServer own(QStringLiteral("/v1"), kOwnKey, {QStringLiteral("kimi-k2")});
    QVERIFY(own.start());
    QVERIFY(f.prefs->setPrivateBaseUrl(own.baseUrl()));
    QVERIFY(f.prefs->setPrivateModel(QStringLiteral("kimi-k2")));
    own.setModels({QStringLiteral("kimi-k2-0905")});  // gone since it was chosen
    own.setUnknownModelStatus(status);
    ask(f, onOwnKey(f));
    QCOMPARE(f.last().type, Message::kTypeSystem);
    QVERIFY2(f.last().content.contains(QStringLiteral("重新选择模型")), qPrintable(f.last().content));
    QVERIFY(f.last().content.contains(QStringLiteral("kimi-k2")));
    QCOMPARE(own.chatRequests().size(), 1);  // no resend, no fresh key
    QVERIFY(f.openAi.requests().isEmpty());
}

// On the service's own proxy a reasoning model's thinking is charged only under "ChargeReasoning".
void TstOwnService::proxyChargesThinkingOnlyWhenSwitchedOn() {
    // Each call starts a new fixture and sends the same one-character answer, so the costs can
    // differ only through the two flags.
    const auto costWith = [](bool charged, bool thinking) {
        ChatFixture f;
        // QVERIFY returns without a value and does not fit a lambda that returns int. A failed
        // start gives -1 instead, which the checks on plain below turn into a failure.
        if (!f.start()) return -1;
        if (charged)
            setRemoteConfig(remoteConfig().copyWith(
                {.newFunctionList = QList<NewFunction>{{GlobalRemoteConfig::kChargeReasoningSwitch, 1.0,
                                                        QStringLiteral("all"), QStringLiteral("1.0.0")}}}));
        QList<QByteArray> steps;
        // The thinking comes as a step of its own with null content, ahead of the answer's delta.
        if (thinking)
            steps << R"({"choices":[{"delta":{"content":null,"reasoning_content":"想了很久很久很久很久很久"}}]})";
        steps << delta(QStringLiteral("答")) << "[DONE]";
        f.openAi.route("POST", "/v1/chat/completions").sse(steps, 10).chunked();
        ask(f, f.loggedIn());
        return f.last().cost;
    };
    const int plain = costWith(false, false);
    QVERIFY(plain > 0);
    // Neither the thinking alone nor the switch alone may change the price; only both together do.
    QCOMPARE(costWith(false, true), plain);
    QCOMPARE(costWith(true, false), plain);
    // "想了" is 2 characters and "很久" five times is 10, which makes the 12 added to the plain cost.
    QCOMPARE(costWith(true, true), plain + 12);  // the thinking's 12 characters, like answer text
}

// A crash while the answer streams: the row kept so far holds the thinking too, and the next start
// shows both with the cut-off notice.
void TstOwnService::thinkingOfACutOffAnswerIsKept() {
    ChatFixture f;
    QVERIFY(f.start());
    PartialAnswerRow row(f.services());
    Message header = Message::answer(MsgStatus::waiting);
    GrowingText text, reasoning;
    reasoning.append(u"想到一半");
    // The first call has thinking but an empty answer text and must already be kept, so a crash
    // before the first word of the answer does not lose the thinking.
    QVERIFY(row.grow(header, text, reasoning, f.bloc->sessionId(), [&f] { return f.clock->nowMs(); }));
    // Puts the second call a full interval after the first. "答到" exists only from that call on, so
    // finding it after the restart proves that the later state was written.
    f.clock->advance(PartialAnswerRow::kIntervalMs);
    text.append(u"答到");
    QVERIFY(row.grow(header, text, reasoning, f.bloc->sessionId(), [&f] { return f.clock->nowMs(); }));
    QVERIFY(PartialAnswerRow::isUnfinished(f.storedRows().last()));

    f.bloc.reset();  // the crash: the answer's own write never comes
    f.bloc = std::make_unique<AiChatBloc>(f.services(), f.repository.get(), nullptr, f.spells.get());
    waitForRethrow(f.bloc->init());
    const QList<Message> shown = f.live().toList();
    QCOMPARE(shown.last().content, PartialAnswerRow::kCutOffText);
    // The notice is added behind the cut-off answer, which makes the answer the last message but
    // one, both on screen and in the store.
    const Message cut = shown.at(shown.size() - 2);
    QCOMPARE(cut.content, QStringLiteral("答到"));
    QCOMPARE(cut.reasoning, QStringLiteral("想到一半"));
    QVERIFY(cut.extraJson.isEmpty());
    // The start that shows the notice also takes the unfinished mark off the row.
    QVERIFY(!PartialAnswerRow::isUnfinished(f.storedRows().at(f.storedRows().size() - 2)));
}

QTEST_GUILESS_MAIN(TstOwnService)
#include "tst_own_service.moc"
