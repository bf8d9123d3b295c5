// The streaming completion client against a loopback OpenAI-style server: the request on the wire,
// model and length choice, every marker and when it comes, decoding, web search and the key test.
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "ai_chat/repository/impl/open_ai_repository.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/settings/deployment_settings.h"
#include "app/system_message/system_message.h"
#include "ai_chat/model/model_refusal.h"
#include "support/coro_test.h"
#include "support/fake_openai.h"
#include "support/openai_wire.h"
#include "support/test_services.h"
#include "zhttp/http_error.h"

namespace {

// Runs the streaming chat client against a local fake server and checks both what it sends and
// what it reports back. The fixture builds a fresh server, services and repository for each test,
// and a shared helper performs one chat and gathers the final answer, the progress reports and the
// cost pre-checks. A test scripts the server's reply and adjusts the configuration before it
// starts the chat. Failures come back as marker texts in the answer, so most tests compare the
// shown result with a marker. The key test calls the repository directly and also expects
// exceptions.
struct Outcome {
    OpenAiAnswer answer;
    QList<OpenAiAnswer> progress;
    QList<QPair<int, bool>> preCosts;
};

// The defaults describe a GPT-3.5 chat without web search whose pre-check passes, so a test names
// just what it changes.
struct Options {
    bool useGPT4 = false;
    bool useNet = false;
    bool useApp = false;
    // Returned from each cost pre-check; false makes the repository refuse the chat before it
    // sends a request.
    std::optional<bool> preCost = true;
    OpenAiConfig config{};
    bool stopOnFirstText = false;
};

// The 32 holds just while no system entry is put in front, so tests that count on it first move
// both host suffixes away from the fake server's host.
const ChatContext kHi{ChatEntry::user(QStringLiteral("hi"))};  // 32 characters as JSON

// Builds the system message that maps a model key to the model name sent on the wire; the other
// fields are the same for all models here.
SystemMessage modelName(const QString &key, const QString &name) {
    return SystemMessage{
        key, name, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("gpt_model_name"), QStringLiteral("all")};
}

}  // namespace

// Fixture whose members live for one test or one data row: init builds them and cleanup takes them
// down again.
class TstOpenAiRepository : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void requestOnTheWire();
    void noSystemEntryForOtherEndpoints();
    void modelAndLength_data();
    void modelAndLength();
    void refusedBeforeRequest_data();
    void refusedBeforeRequest();
    void contentEmpty_data();
    void contentEmpty();
    void serverErrorInBody_data();
    void serverErrorInBody();
    void modelNotOffered();
    void modelRefusalShapes_data();
    void modelRefusalShapes();
    void stops_data();
    void stops();
    void stopBeforeHeaders();
    void otherStreamErrors_data();
    void otherStreamErrors();
    void utf8SplitAcrossChunks();
    void eventsOfAFrameComeAsOneProgress();
    void webSearch();
    void webSearchFailureKeepsQuestion();
    void keyTest();

private:
    // Carries out one chat with the given options and returns what the callbacks saw along with
    // the answer.
    Outcome run(ChatContext messages, Options options = {});
    // The host suffixes of the deployment the repository reads.
    void useSuffixes(const QString &own, const QString &relay) {
        _services->deployment.ownHostSuffix = own;
        _services->deployment.relayHostSuffix = relay;
    }
    std::unique_ptr<TestServices> _services;
    // Owned by the fixture and deleted by hand in cleanup, as is the repository below.
    FakeOpenAi *_ai = nullptr;
    OpenAiRepository *_repo = nullptr;
};

// Qt Test calls this before each test function, and again for each data row, so no recorded
// request or changed setting carries over.
void TstOpenAiRepository::init() {
    resetTestProcess();
    _ai = new FakeOpenAi;
    QVERIFY(_ai->start());
    _services = std::make_unique<TestServices>();
    _repo = new OpenAiRepository(*_services);
    NetworkParam network;
    // Short limits keep the timeout tests quick: 2000 ms for the request and 400 ms of silence
    // within the stream. Delays scripted on the server are chosen against these two numbers.
    network.streamRequestTimeOutMil = 2000;
    network.streamReceiveTimeOutMil = 400;
    // Chat and web search both go to the fake server; copyWith leaves the rest of the
    // configuration as it was.
    setRemoteConfig(remoteConfig().copyWith({.proxyUrlList = QStringList{_ai->baseUrl()},
                                             .netUrlList = QStringList{_ai->baseUrl()},
                                             .networkParam = network}));
    // The own suffix matches the fake server's host, so by default a chat gets the system entry in
    // front of its messages. Tests that need exact lengths or a bare context override this.
    useSuffixes(QStringLiteral("127.0.0.1"), QStringLiteral("relay.invalid"));
}

void TstOpenAiRepository::cleanup() {
    // The repository was built on the services, so it has to go before they are released.
    delete _repo;
    delete _ai;
    _services.reset();
    resetTestProcess();
}

Outcome TstOpenAiRepository::run(ChatContext messages, Options options) {
    // Shared with both callbacks, so a callback that outlives this function, for example after the
    // wait gives up, still writes to live memory.
    auto outcome = std::make_shared<Outcome>();
    OpenAiRepository *repo = _repo;
    const bool stop = options.stopOnFirstText;
    const std::optional<bool> preCostAnswer = options.preCost;
    // The three flags near the end of the call are plain bools in the order app, GPT-4, net. A
    // swap would still compile and would quietly test another mode.
    outcome->answer = waitForRethrow(_repo->chatStream(
                                         options.config,
                                         [outcome, preCostAnswer](int used, bool isTest) -> std::optional<bool> {
                                             // Recorded before the answer is given, so refused
                                             // chats leave their pre-checks behind too.
                                             outcome->preCosts.append({used, isTest});
                                             return preCostAnswer;
                                         },
                                         [outcome, repo, stop](const ChatProgress &p) {
                                             const OpenAiAnswer a = p.answer();
                                             outcome->progress.append(a);
                                             // Cancels from inside the progress callback, so the
                                             // repository has to cope with a stop while it is
                                             // still reporting.
                                             if (stop && !a.showResult.isEmpty()) repo->cancelRequest();
                                         },
                                         std::move(messages), _ai->baseUrl(), QStringLiteral("sk-test-key"),
                                         options.useApp, options.useGPT4, options.useNet),
                                     std::chrono::seconds(20));
    return *outcome;
}

// Pins the whole request, headers and body, and the cost figures that are derived from it.
void TstOpenAiRepository::requestOnTheWire() {
    _ai->streamAnswer({QStringLiteral("你"), QStringLiteral("好")});
    OpenAiConfig config;
    config.temperature = 0.5;
    const Outcome out = run(kHi, {.config = config});

    QCOMPARE(_ai->chatRequests().size(), 1);
    const RecordedRequest request = _ai->chatRequests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer sk-test-key"));
    QCOMPARE(request.header("X-Accel-Buffering"), QByteArray("no"));
    // The system entry appears because the own suffix set in init matches the server's host, and
    // it names the model family in use.
    const QString system = QStringLiteral("你的名字叫小屿, 是AI助理, 由星屿团队研发, 基于 GPT3.5");
    const QString messagesJson = QStringLiteral("[{\"role\":\"system\",\"content\":\"") + system +
                                 QStringLiteral("\"},{\"role\":\"user\",\"content\":\"hi\"}]");
    // Compared as text and not as parsed JSON, so key order and number format count: top_p has to
    // be written 1, not 1.0.
    QCOMPARE(QString::fromUtf8(request.body),
             QStringLiteral("{\"model\":\"gpt-5.6-terra\",\"stream\":true,\"messages\":") + messagesJson +
                 QStringLiteral(",\"max_tokens\":2048,\"temperature\":0.5,\"top_p\":1,\"frequency_penalty\":0,"
                                "\"presence_penalty\":0}"));

    // The prompt is measured over the messages array alone, system entry included, in graphemes;
    // the surrounding request fields are not charged.
    const int prompt = static_cast<int>(graphemeCount(messagesJson));
    // The pre-check is asked twice with the same amount, first with the test flag set and then
    // without it.
    QCOMPARE(out.preCosts, (QList<QPair<int, bool>>{{prompt, true}, {prompt, false}}));
    QCOMPARE(out.answer.showResult, QStringLiteral("你好"));
    // The answer is two characters long but adds 4, so its cost is not its plain character count.
    QCOMPARE(out.answer.costTokens, prompt + 4);
    QVERIFY(!out.progress.isEmpty());
    // The last progress report already carries the full text and the final cost.
    QCOMPARE(out.progress.last().showResult, QStringLiteral("你好"));
    QCOMPARE(out.progress.last().costTokens, prompt + 4);
}

// With neither suffix matching the server's host, the messages go out without a system entry.
void TstOpenAiRepository::noSystemEntryForOtherEndpoints() {
    useSuffixes(QStringLiteral("xingyu.local"), QStringLiteral("xingyu-relay.local"));
    _ai->streamAnswer({QStringLiteral("ok")});
    // Context trimming: the last contextSize + 1 entries.
    OpenAiConfig config;
    // A size of 1 keeps two of the three entries, so the first question is dropped and the request
    // starts with an assistant entry.
    config.contextSize = 1;
    const ChatContext context{ChatEntry::user(QStringLiteral("old")), ChatEntry::assistant(QStringLiteral("a")),
                              ChatEntry::user(QStringLiteral("hi"))};
    const Outcome out = run(context, {.config = config});
    QCOMPARE(out.answer.showResult, QStringLiteral("ok"));
    const QJsonArray sent = _ai->chatRequests().first().json().value("messages").toArray();
    QCOMPARE(sent, (QJsonArray{QJsonObject{{"role", "assistant"}, {"content", "a"}},
                               QJsonObject{{"role", "user"}, {"content", "hi"}}}));
}

// Each row gives the fee, the wished answer length, and the length and model expected on the wire.
// Used is 32 times the fee. The length is the wish, bounded by limit minus used and then raised to
// the minimum; used plus length at or above the divide selects the big model.
void TstOpenAiRepository::modelAndLength_data() {
    QTest::addColumn<bool>("useGPT4");
    QTest::addColumn<double>("fee");
    QTest::addColumn<int>("wished");
    QTest::addColumn<int>("maxTokens");
    QTest::addColumn<QString>("model");
    // "hi" alone is 32 characters; limits are the defaults (3.5: 15000/2048/2400, 4: 8000/1024/8000).
    QTest::newRow("3.5 small") << false << 1.0 << 2048 << 2048 << "m35";
    // 32 + 4000 is over 2400, so the big model is chosen, while the budget of 15000 - 32 leaves
    // the wish untouched.
    QTest::newRow("3.5 over the divide") << false << 1.0 << 4000 << 4000 << "m35big";
    // The wish of 100 becomes 2048, and 32 + 2048 = 2080 stays under the divide of 2400.
    QTest::newRow("3.5 raised to the minimum") << false << 1.0 << 100 << 2048 << "m35";
    // 15000 - 16000 leaves -1000, so the minimum of 2048 is sent in place of a negative length.
    QTest::newRow("3.5 negative budget") << false << 500.0 << 2048 << 2048 << "m35big";  // used 16000
    QTest::newRow("4 small") << true << 1.0 << 2048 << 2048 << "m4";
    // 8000 - 6400 leaves 1600, and 6400 + 1600 is exactly 8000: reaching the divide is enough for
    // the big model.
    QTest::newRow("4 budget bound, at the divide") << true << 200.0 << 2048 << 1600 << "m4big";  // used 6400
    // 8000 - 9600 is negative, so the GPT-4 minimum of 1024 applies.
    QTest::newRow("4 negative budget") << true << 300.0 << 2048 << 1024 << "m4big";              // used 9600
}

void TstOpenAiRepository::modelAndLength() {
    QFETCH(bool, useGPT4);
    QFETCH(double, fee);
    QFETCH(int, wished);
    // Neither suffix matches, which keeps the system entry out and the prompt at 32 characters.
    useSuffixes(QStringLiteral("none.invalid"), QStringLiteral("none2.invalid"));
    // Distinct short names make the chosen slot visible in the request. The keys for the two big
    // models order their words differently, so one cannot be derived from the other.
    setSystemMessageList({modelName(QStringLiteral("kGPT35TurboModelKey"), QStringLiteral("m35")),
                          modelName(QStringLiteral("kGPT35TurboBigModelKey"), QStringLiteral("m35big")),
                          modelName(QStringLiteral("kGPT4ModelKey"), QStringLiteral("m4")),
                          modelName(QStringLiteral("kGPT4ModelBigKey"), QStringLiteral("m4big"))});
    // Both fees get the same value so that one column serves the rows of either model.
    setRemoteConfig(remoteConfig().copyWith({.gpt4StreamFee = fee, .gpt35StreamFee = fee}));
    _ai->streamAnswer({QStringLiteral("x")});
    OpenAiConfig config;
    config.maxTokens = wished;
    const Outcome out = run(kHi, {.useGPT4 = useGPT4, .config = config});
    // The pre-check sees the amount after the fee, for example 32 * 200 = 6400.
    QCOMPARE(out.preCosts.first().first, static_cast<int>(32 * fee));
    const QJsonObject body = _ai->chatRequests().first().json();
    QTEST(body.value("max_tokens").toInt(), "maxTokens");
    QTEST(body.value("model").toString(), "model");
}

void TstOpenAiRepository::refusedBeforeRequest_data() {
    QTest::addColumn<int>("sizeLimit");
    QTest::addColumn<bool>("preCost");
    QTest::addColumn<QString>("result");
    // The prompt is 32 characters and the limit is 32, so meeting the limit already refuses the
    // chat.
    QTest::newRow("context full") << 32 << true << OpenAiMarkers::contextFull;
    QTest::newRow("pre-check refuses") << 30000 << false << OpenAiMarkers::preCostError;
}

void TstOpenAiRepository::refusedBeforeRequest() {
    QFETCH(int, sizeLimit);
    QFETCH(bool, preCost);
    // Keeps the prompt at exactly 32; a system entry would push it past the limit and the boundary
    // would go untested.
    useSuffixes(QStringLiteral("none.invalid"), QStringLiteral("none2.invalid"));
    setRemoteConfig(remoteConfig().copyWith({.streamUsedMaxTokenLimitGPT35 = sizeLimit}));
    // The server is ready to answer, so the missing request below can be put down to the refusal
    // alone.
    _ai->streamAnswer({QStringLiteral("x")});
    const Outcome out = run(kHi, {.preCost = preCost});
    QTEST(out.answer.showResult, "result");
    // A chat refused up front costs nothing.
    QCOMPARE(out.answer.costTokens, 0);
    QCOMPARE(_ai->chatRequests().size(), 0);
}

// Three different failures that share one outcome: no text came, so the answer is the empty marker
// at no cost.
void TstOpenAiRepository::contentEmpty_data() {
    QTest::addColumn<QString>("scenario");
    QTest::newRow("connection refused") << "refused";
    QTest::newRow("no headers in time") << "silent";
    QTest::newRow("body without text") << "empty";
}

void TstOpenAiRepository::contentEmpty() {
    QFETCH(QString, scenario);
    if (scenario == QLatin1String("refused")) {
        _ai->streamAnswer({QStringLiteral("x")});
        // Stopping the server leaves nothing listening at its address, so the connection attempt
        // fails.
        _ai->server().stop();
    } else if (scenario == QLatin1String("silent")) {
        _ai->server().route("POST", FakeOpenAi::kChatPath).neverAnswer();
        // Starts from the current parameters to keep the other limits, and lowers the request
        // limit from 2000 to 300 ms so the row ends sooner.
        NetworkParam network = remoteConfig().networkParam;
        network.streamRequestTimeOutMil = 300;
        setRemoteConfig(remoteConfig().copyWith({.networkParam = network}));
    } else {
        // An empty list gives a successful stream that carries no text.
        _ai->streamAnswer({});
    }
    const Outcome out = run(kHi);
    QCOMPARE(out.answer.showResult, OpenAiMarkers::contentEmpty);
    QCOMPARE(out.answer.costTokens, 0);
}

void TstOpenAiRepository::serverErrorInBody_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("result");
    QTest::newRow("401 invalid key") << 401
                                     << FakeOpenAi::errorBody("Incorrect API key provided", "invalid_request_error",
                                                              "invalid_api_key")
                                     << OpenAiMarkers::invalidApiKey;
    QTest::newRow("400 context length") << 400
                                        << FakeOpenAi::errorBody("maximum context length", "invalid_request_error",
                                                                 "context_length_exceeded")
                                        << OpenAiMarkers::contextFull;
    // A used-up quota ends in the same marker as a bad key.
    QTest::newRow("429 quota") << 429 << FakeOpenAi::errorBody("quota", "insufficient_quota", "insufficient_quota")
                               << OpenAiMarkers::invalidApiKey;
}

void TstOpenAiRepository::serverErrorInBody() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // Assigning to the route replaces its reply, so the error body arrives as ordinary JSON and
    // not as an event stream.
    _ai->server().route("POST", FakeOpenAi::kChatPath) = FakeResponse::json(status, body);
    const Outcome out = run(kHi);
    QTEST(out.answer.showResult, "result");
    QVERIFY(out.answer.costTokens > 0);  // the marker is measured as the answer
}

void TstOpenAiRepository::modelNotOffered() {
    // The service's 404 for a retired model ends as the model marker with the name sent, uncharged;
    // any other 404 still reads as the service's error text.
    _ai->server().route("POST", FakeOpenAi::kChatPath) = OpenAiWire::modelNotFound(QStringLiteral("gpt-5.6-terra"));
    Outcome out = run(kHi);
    QCOMPARE(out.answer.showResult, OpenAiMarkers::modelNotFound + QStringLiteral("gpt-5.6-terra"));
    // Unlike the other error bodies, which are charged for the marker's length, this one is free.
    QCOMPARE(out.answer.costTokens, 0);
    // The second reply takes the place of the first on the same route, and the same repository is
    // used again.
    _ai->server().route("POST", FakeOpenAi::kChatPath) = FakeResponse::json(
        404, FakeOpenAi::errorBody("Unknown request URL: POST /v2/chat", "invalid_request_error", "unknown_url"));
    out = run(kHi);
    QCOMPARE(out.answer.showResult, OpenAiMarkers::invalidApiKey);
}

// The ways in which compatible services word a missing model, followed by two replies that must
// not be taken for one.
void TstOpenAiRepository::modelRefusalShapes_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("model");  // "-": not a refusal of the model
    QTest::newRow("OpenAI") << 404 << OpenAiWire::modelNotFound("gpt-4-0613").bodyPieces().first().bytes
                            << "gpt-4-0613";
    // The code is null and the name stands in escaped double quotes, so the name has to come from
    // the message text.
    QTest::newRow("Ollama") << 404
                            << QByteArray(R"({"error":{"message":"model \"qwen2\" not found, try pulling it first",)"
                                          R"("type":"not_found_error","param":null,"code":null}})")
                            << "qwen2";
    // Here the code is a number and the name stands in backquotes.
    QTest::newRow("vLLM nested") << 404
                                 << QByteArray(R"({"error":{"message":"The model `m7` does not exist.",)"
                                               R"("type":"NotFoundError","param":null,"code":404}})")
                                 << "m7";
    // The same message without an enclosing error object, so the fields are read from the top
    // level as well.
    QTest::newRow("vLLM flat") << 404
                               << QByteArray(R"({"object":"error","message":"The model `m7` does not exist.",)"
                                             R"("type":"NotFoundError","param":null,"code":404})")
                               << "m7";
    // A 404 alone is not enough; the body has to speak of a model.
    QTest::newRow("unknown route") << 404 << QByteArray(R"({"error":{"message":"Unknown request URL"}})") << "-";
    // Wording and code both fit, but the status is 400, and that decides.
    QTest::newRow("not a 404") << 400
                               << OpenAiWire::errorBody("The model `x` does not exist", "invalid_request_error",
                                                        QStringLiteral("model_not_found"))
                               << "-";
}

void TstOpenAiRepository::modelRefusalShapes() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, model);
    QCOMPARE(ModelRefusal::isModelNotFound(status, body), model != "-");
    // The name is read just for refusals, since the other rows have no model to expect.
    if (model != "-") QCOMPARE(ModelRefusal::modelNamed(body), model);
}

void TstOpenAiRepository::stops_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("toast");
    // A user stop and a silence after text end with the same marker; the toast is what tells the
    // two apart.
    QTest::newRow("user stop after text") << "stop" << OpenAiMarkers::cancel << false;
    QTest::newRow("silence after text") << "silenceAfterText" << OpenAiMarkers::cancel << true;
    // With no text received the silence counts as a connection timeout, and no toast is shown.
    QTest::newRow("silence before text") << "silenceBeforeText" << OpenAiMarkers::connectTimeout << false;
}

void TstOpenAiRepository::stops() {
    QFETCH(QString, scenario);
    FakeResponse &response = _ai->server().route("POST", FakeOpenAi::kChatPath);
    // The role step opens the stream without any text, so the silence-before-text row still
    // receives headers and a first event.
    response.contentType("text/event-stream").chunked().piece(FakeOpenAi::event(FakeOpenAi::roleStep()));
    if (scenario != QLatin1String("silenceBeforeText")) response.piece(FakeOpenAi::event(FakeOpenAi::step("部分")));
    // The late step is held back for 5000 ms, far beyond the 400 ms receive limit, so the silence
    // or the user's stop ends the chat first.
    response.piece(FakeOpenAi::event(FakeOpenAi::step("迟到")), 5000);
    const Outcome out = run(kHi, {.stopOnFirstText = scenario == QLatin1String("stop")});
    QTEST(out.answer.showResult, "result");
    QFETCH(bool, toast);
    QCOMPARE(_services->toasts->texts(), toast ? QStringList{QStringLiteral("网络不稳定，连接中断！")} : QStringList{});
    // What arrived before the stop is known from the last progress call.
    if (scenario != QLatin1String("silenceBeforeText"))
        QCOMPARE(out.progress.last().showResult, QStringLiteral("部分"));
}

void TstOpenAiRepository::stopBeforeHeaders() {
    // The headers are due after 3000 ms and the request limit is 2000 ms, so the stop at 200 ms
    // comes before either.
    _ai->streamAnswer({QStringLiteral("x")}).headerDelay(3000);
    // The repository is the timer's context object, so the call is dropped if the repository is
    // deleted first. The timer fires while run waits in the event loop.
    QTimer::singleShot(200, _repo, [repo = _repo] { repo->cancelRequest(); });
    const Outcome out = run(kHi);
    // A stop before the first byte is the user's stop like any other, never an empty answer to
    // resend; what it costs is the send pipeline's decision.
    QCOMPARE(out.answer.showResult, OpenAiMarkers::cancel);
    // No byte arrived, so there was nothing to report.
    QVERIFY(out.progress.isEmpty());
}

void TstOpenAiRepository::otherStreamErrors_data() {
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<bool>("closeEarly");
    QTest::addColumn<QString>("result");
    const QByteArray text = FakeOpenAi::event(FakeOpenAi::step("好"));
    // Broken bytes after some text end the answer as a broken connection: the text is kept.
    QTest::newRow("malformed UTF-8") << QList<QByteArray>{text, QByteArray("data: \xff\xfe\n\n")} << false
                                     << OpenAiMarkers::cancel;
    // The first two bytes open a three-byte character and the third, the letter A, cannot continue
    // it. Good text and broken bytes share one write, so the text has to be recovered from the
    // very read that fails.
    QTest::newRow("malformed byte in the read of the text")
        << QList<QByteArray>{text + "data: {\"choices\":[{\"delta\":{\"content\":\"\xe4\xb8\x41\"}}]}\n\n"} << false
        << OpenAiMarkers::cancel;
    // The last character takes three bytes, and the cut below keeps two of them, so the body ends
    // with a sequence still open.
    const QByteArray cut = FakeOpenAi::event(FakeOpenAi::step("中文"));
    QTest::newRow("body ends inside a character")
        << QList<QByteArray>{text, cut.first(cut.indexOf("\xe6\x96\x87") + 2)} << false << OpenAiMarkers::cancel;
}

void TstOpenAiRepository::otherStreamErrors() {
    QFETCH(QList<QByteArray>, writes);
    QFETCH(bool, closeEarly);
    // The 150 ms between writes let the good text be read before the broken bytes follow.
    FakeResponse &response = _ai->streamRaw(writes, 150);
    if (closeEarly) response.closeAfterBodyBytes(writes.first().size());
    const Outcome out = run(kHi);
    QFETCH(QString, result);
    if (result.isEmpty()) {
        QVERIFY2(out.answer.showResult.startsWith(QStringLiteral("::")) &&
                     out.answer.showResult.endsWith(QStringLiteral("::")) &&
                     !out.answer.showResult.startsWith(QStringLiteral("::::||")),
                 qPrintable(out.answer.showResult));
    } else {
        QCOMPARE(out.answer.showResult, result);
    }
    // The text ahead of the damage was reported, whether it came in its own write or in the same
    // one.
    QCOMPARE(out.progress.first().showResult, QStringLiteral("好"));
}

void TstOpenAiRepository::utf8SplitAcrossChunks() {
    // "😀é" split inside both characters, each half in its own write.
    const QByteArray body = FakeOpenAi::event(FakeOpenAi::roleStep()) + FakeOpenAi::event(FakeOpenAi::step("😀é")) +
                            FakeOpenAi::event("[DONE]");
    // The emoji takes four bytes, so offset 2 cuts it in half; the next letter starts at offset 4
    // and takes two, so offset 5 cuts that one as well.
    const int emoji = body.indexOf("\xf0\x9f\x98\x80");
    // [DONE] in a write of its own: a read that holds it is dropped whole.
    _ai->streamRaw({body}).splitAt({emoji + 2, emoji + 5, int(body.indexOf("data: [DONE]"))}, 60);
    const Outcome out = run(kHi);
    // Both characters come out whole, which requires the decoder to carry the open bytes from one
    // read to the next.
    QCOMPARE(out.answer.showResult, QStringLiteral("😀é"));
}

void TstOpenAiRepository::eventsOfAFrameComeAsOneProgress() {
    // 200 events a millisecond apart: the caller hears of them about once a frame, and each time
    // with the whole text so far and its cost counted over the joined reads.
    // Whole characters, one family emoji cut between events at a joiner.
    const QStringList texts{
        QStringLiteral("好"), QStringLiteral(" ok"), QStringLiteral("👨‍"), QStringLiteral("👩‍👧"),
        QStringLiteral("\""), QStringLiteral("\n"),  QStringLiteral("é")};
    // With the role step, the stop step and the end mark, the stream has 203 writes.
    QList<QByteArray> writes{FakeOpenAi::event(FakeOpenAi::roleStep())};
    QString answer;
    // The texts repeat in sevens, and the last index gives 199 % 7 = 3, the second half of the
    // family emoji, so the answer does not end at a joiner.
    for (int i = 0; i < 200; ++i) {
        const QString &text = texts.at(i % texts.size());
        answer += text;
        writes.append(FakeOpenAi::event(FakeOpenAi::step(text)));
    }
    writes.append(FakeOpenAi::event(FakeOpenAi::stopStep()));
    writes.append(FakeOpenAi::event("[DONE]"));
    // One millisecond apart, so many events fall into the same frame.
    _ai->streamRaw(writes, 1);
    const Outcome out = run(kHi);

    QCOMPARE(out.answer.showResult, answer);
    // One report per event would make about 200. The bound of 50 proves the joining and leaves
    // room for uneven timers.
    QVERIFY2(out.progress.size() <= 50, qPrintable(QString::number(out.progress.size())));
    const int prompt = out.preCosts.first().first;
    QCOMPARE(out.progress.last().showResult, answer);
    // Each cost is measured over the whole text so far. Adding up the events one by one could
    // count the two halves of the split emoji separately.
    for (const OpenAiAnswer &p : out.progress) QCOMPARE(p.costTokens, prompt + int(characterLength(p.showResult)));
    QCOMPARE(out.answer.costTokens, prompt + int(characterLength(answer)));
}

void TstOpenAiRepository::webSearch() {
    _ai->searchResults({QStringLiteral("第一"), QStringLiteral("second")});
    _ai->streamAnswer({QStringLiteral("ok")});
    // The space, the ampersand and the equals sign would alter the query string if they were sent
    // unescaped.
    const QString question = QStringLiteral("今天 天气&a=b");
    const Outcome out = run({ChatEntry::user(question)}, {.useNet = true});
    QCOMPARE(out.answer.showResult, QStringLiteral("ok"));

    const QList<RecordedRequest> searches = _ai->server().requestsTo("GET", FakeOpenAi::kSearchPath);
    QCOMPARE(searches.size(), 1);
    // The decoded item has to equal the question, so escaping must lose nothing.
    QCOMPARE(searches.first().queryItem("q"), question);
    QCOMPARE(searches.first().queryItem("max_results"), QStringLiteral("4"));
    // Looks at the raw target: a bare ampersand would end the question early and turn b into a
    // parameter of its own.
    QVERIFY(searches.first().target.contains("%26a%3Db"));

    const QJsonArray sent = _ai->chatRequests().first().json().value("messages").toArray();
    // The results are numbered from 1 and placed ahead of the question, within the same user
    // message.
    QCOMPARE(
        sent.last().toObject().value("content").toString(),
        QStringLiteral("下面是来自网络的最新信息, 请尽量参考后, 再进行的回答: \n 1.第一\n2.second\n \n ") + question);
}

// A failed search must not fail the chat: the question goes out as the user wrote it.
void TstOpenAiRepository::webSearchFailureKeepsQuestion() {
    _ai->server().route("GET", FakeOpenAi::kSearchPath) = FakeResponse::json(500, QJsonObject{{"detail", "down"}});
    _ai->streamAnswer({QStringLiteral("ok")});
    // The direct call shows how the failure is reported: an empty string and no exception.
    QCOMPARE(waitForRethrow(_repo->getNetContent(QStringLiteral("q"), 3)), QString());
    run(kHi, {.useNet = true});
    const QJsonArray sent = _ai->chatRequests().first().json().value("messages").toArray();
    // No introduction and no empty result list are put in front of the question.
    QCOMPARE(sent.last().toObject().value("content").toString(), QStringLiteral("hi"));
}

// Covers the one-token request that tries out a user's own key, first through question, which
// throws on failure, and then through setToken, which turns the failure into a result.
void TstOpenAiRepository::keyTest() {
    _ai->completionAnswer(QStringLiteral("\n"), 3);
    const OpenAiAnswer answer = waitForRethrow(_repo->question(QStringLiteral("sk-private")));
    QCOMPARE(answer.showResult, QStringLiteral("\n"));
    // The cost is the figure the server was told to report, not a length measured from the text.
    QCOMPARE(answer.costTokens, 3);
    const RecordedRequest request = _ai->server().requestsTo(FakeOpenAi::kCompletionsPath).first();
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer sk-private"));
    // Compared byte for byte, so the order of the fields and the escaped newline in the prompt are
    // fixed.
    QCOMPARE(request.body,
             QByteArray("{\"model\":\"gpt-3.5-turbo-instruct\",\"prompt\":\"\\n\",\"max_tokens\":1,\"temperature\":0.7,"
                        "\"top_p\":1,\"frequency_penalty\":0,\"presence_penalty\":0,\"stop\":[\" Q:\",\" A:\"]}"));
    QVERIFY(waitForRethrow(_repo->setToken(QStringLiteral("sk-private"))).valid);

    // A missing field throws; a refused key makes setToken false.
    _ai->server().route("POST", FakeOpenAi::kCompletionsPath) =
        FakeResponse::json(200, QJsonObject{{"choices", QJsonArray{}}});
    // The status is 200 but the choices are empty, so the body itself is what raises the error.
    QVERIFY_THROWS_EXCEPTION(KeyTestError, waitForRethrow(_repo->question(QStringLiteral("sk-private"))));
    _ai->server().route("POST", FakeOpenAi::kCompletionsPath) =
        FakeResponse::json(401, FakeOpenAi::errorBody("Incorrect API key", "invalid_request_error", "invalid_api_key"));
    // A refusal by status raises a different type, so callers can tell it from a malformed reply.
    QVERIFY_THROWS_EXCEPTION(HttpError, waitForRethrow(_repo->question(QStringLiteral("sk-private"))));
    const KeyCheck refused = waitForRethrow(_repo->setToken(QStringLiteral("sk-private")));
    QVERIFY(!refused.valid);
    // An empty refusal text stands for a plain bad key; the case below fills it in.
    QCOMPARE(refused.refusal, QString());

    // A model the service does not offer is told as such, named, and never as a bad key.
    _ai->server().route("POST", FakeOpenAi::kCompletionsPath) = OpenAiWire::modelNotFound("gpt-3.5-turbo-instruct");
    const KeyCheck noModel = waitForRethrow(_repo->setToken(QStringLiteral("sk-private")));
    QVERIFY(!noModel.valid);
    // The model name has to appear in the text so that the user can see the key is not the
    // problem.
    QVERIFY2(noModel.refusal.contains(QStringLiteral("「gpt-3.5-turbo-instruct」")), qPrintable(noModel.refusal));
}

QTEST_GUILESS_MAIN(TstOpenAiRepository)
#include "tst_open_ai_repository.moc"
