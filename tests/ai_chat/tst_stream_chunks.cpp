// Handling of received chunks (pieces, pending fragments, server errors, the end marker) and the
// stream-error mapping, on the request state alone.
#include <QTest>

#include "ai_chat/repository/impl/chat_stream_request.h"
#include "app/globals.h"
#include "app/platform/toast_sink.h"
#include "support/fake_openai.h"

namespace {
QString ev(const QString &text) { return QString::fromUtf8(FakeOpenAi::event(FakeOpenAi::step(text))); }

class ToastRecorder : public ToastSink {
public:
    void show(ToastKind kind, const QString &text, double, const QColor &) override { toasts.append({kind, text}); }
    QList<QPair<ToastKind, QString>> toasts;
};

struct Observed {
    QList<OpenAiAnswer> progress;
    QList<QPair<int, bool>> preCosts;
};

ChatStreamRequest makeRequest(Observed *observed, int maxTokens = 2048) {
    const ChatContext messages{ChatEntry::user(QStringLiteral("hi"))};  // 32 characters
    return ChatStreamRequest(
        messages, 1.0, 32, maxTokens,
        [observed](int used, bool isTest) -> std::optional<bool> {
            observed->preCosts.append({used, isTest});
            return true;
        },
        [observed](const OpenAiAnswer &a) { observed->progress.append(a); });
}
}  // namespace

class TstStreamChunks : public QObject {
    Q_OBJECT
private slots:
    void init() { resetGlobals(); }
    void cleanup() { resetGlobals(); }
    void pieces_data();
    void pieces();
    void progressAndPrepayment();
    void serverErrors_data();
    void serverErrors();
    void streamErrors_data();
    void streamErrors();
    void extractContentFallback();
};

void TstStreamChunks::pieces_data() {
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QString>("content");
    const QString hel = ev(QStringLiteral("Hel"));
    const QString role = QString::fromUtf8(FakeOpenAi::event(FakeOpenAi::roleStep()));
    QTest::newRow("two pieces in one chunk") << QStringList{ev(QStringLiteral("你")) + ev(QStringLiteral("好"))}
                                             << QStringLiteral("你好");
    QTest::newRow("cut inside the text") << QStringList{hel.left(hel.indexOf(QStringLiteral("Hel")) + 2),
                                                        hel.mid(hel.indexOf(QStringLiteral("Hel")) + 2) + ev(QStringLiteral("lo"))}
                                         << QStringLiteral("Hello");
    // The fallback already showed "Hel" from the cut piece; completing it must not add it again.
    QTest::newRow("cut after the text") << QStringList{hel.left(hel.indexOf(QStringLiteral("Hel")) + 5),
                                                       hel.mid(hel.indexOf(QStringLiteral("Hel")) + 5), ev(QStringLiteral("lo"))}
                                        << QStringLiteral("Hello");
    QTest::newRow("role-only first step") << QStringList{role, ev(QStringLiteral("a"))} << QStringLiteral("a");
    QTest::newRow("role and text in one chunk") << QStringList{role + ev(QStringLiteral("a"))} << QStringLiteral("a");
    QTest::newRow("DONE chunk adds nothing") << QStringList{ev(QStringLiteral("a")), ev(QStringLiteral("b")) + QStringLiteral("data: [DONE]\n\n")}
                                             << QStringLiteral("a");
    QTest::newRow("escapes decoded") << QStringList{ev(QStringLiteral("\"引号\"\n"))} << QStringLiteral("\"引号\"\n");
    QTest::newRow("comment lines skipped") << QStringList{QStringLiteral(": keep-alive\n\n"), ev(QStringLiteral("x"))}
                                           << QStringLiteral("x");
}

void TstStreamChunks::pieces() {
    QFETCH(QStringList, chunks);
    Observed observed;
    ChatStreamRequest request = makeRequest(&observed);
    for (const QString &chunk : chunks) request.onDataReceive(chunk);
    QTEST(request.content(), "content");
    QVERIFY(!request.completed());
    request.onBodyEnd();
    QTEST(request.finalText(), "content");
}

void TstStreamChunks::progressAndPrepayment() {
    Observed observed;
    ChatStreamRequest request = makeRequest(&observed, 6);
    request.onDataReceive(QString::fromUtf8(FakeOpenAi::event(FakeOpenAi::roleStep())));
    request.onDataReceive(ev(QStringLiteral("你")));
    request.onDataReceive(ev(QStringLiteral("好\"")));
    request.onDataReceive(ev(QStringLiteral("abcdef")));
    // Progress after every piece, even one without text; the prepayment once, at the first text.
    QCOMPARE(observed.progress.size(), 4);
    QCOMPARE(observed.progress.at(0).showResult, QString());
    QCOMPARE(observed.progress.at(0).costTokens, 32 + 2);
    QCOMPARE(observed.progress.at(1).costTokens, 32 + 3);       // "你" quoted
    QCOMPARE(observed.progress.at(2).costTokens, 32 + 6);       // "你好\"" → 6 characters
    QCOMPARE(observed.progress.at(3).costTokens, 32 + 6);       // the answer part stops at maxTokens
    QCOMPARE(observed.progress.at(3).showResult, QStringLiteral("你好\"abcdef"));
    QCOMPARE(observed.preCosts, (QList<QPair<int, bool>>{{32, false}}));
}

void TstStreamChunks::serverErrors_data() {
    QTest::addColumn<QString>("chunk");
    QTest::addColumn<QString>("result");
    QTest::newRow("invalid key") << QString::fromUtf8(FakeOpenAi::errorBody("Incorrect API key", "invalid_request_error", "invalid_api_key"))
                                 << OpenAiMarkers::invalidApiKey;
    QTest::newRow("quota") << QString::fromUtf8(FakeOpenAi::errorBody("quota", "insufficient_quota", "insufficient_quota"))
                           << OpenAiMarkers::invalidApiKey;
    QTest::newRow("billing") << QStringLiteral("billing_not_active") << OpenAiMarkers::invalidApiKey;
    QTest::newRow("context length") << QString::fromUtf8(FakeOpenAi::errorBody("too long", "invalid_request_error", "context_length_exceeded"))
                                    << OpenAiMarkers::contextFull;
    QTest::newRow("error object in a data piece") << QStringLiteral("data: {\"error\": {\"message\": \"boom\", \"type\": \"server_error\"}")
                                                  << OpenAiMarkers::invalidApiKey;
}

void TstStreamChunks::serverErrors() {
    QFETCH(QString, chunk);
    Observed observed;
    ChatStreamRequest request = makeRequest(&observed);
    request.onDataReceive(ev(QStringLiteral("先")));
    request.onDataReceive(chunk);
    QVERIFY(request.completed());
    QTEST(request.finalText(), "result");
    // Later chunks and the end of the body change nothing.
    request.onDataReceive(ev(QStringLiteral("后")));
    request.onBodyEnd();
    QTEST(request.finalText(), "result");
    QCOMPARE(request.content(), QStringLiteral("先"));
    QCOMPARE(observed.progress.size(), 1);
}

void TstStreamChunks::streamErrors_data() {
    QTest::addColumn<bool>("textFirst");
    QTest::addColumn<bool>("silence");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("toast");
    const QString closed = ChatStreamRequest::kClosedWhileReceiving;
    QTest::newRow("user stop") << true << false << closed << OpenAiMarkers::cancel << false;
    QTest::newRow("silence after text") << true << true << closed << OpenAiMarkers::cancel << true;
    QTest::newRow("silence before text") << false << true << closed << OpenAiMarkers::connectTimeout << false;
    QTest::newRow("other error") << true << false << QStringLiteral("Connection closed") << QStringLiteral("::Connection closed::") << false;
}

void TstStreamChunks::streamErrors() {
    QFETCH(bool, textFirst);
    QFETCH(bool, silence);
    QFETCH(QString, error);
    auto toasts = std::make_shared<ToastRecorder>();
    setAppToastSink(toasts);
    Observed observed;
    ChatStreamRequest request = makeRequest(&observed);
    if (textFirst) request.onDataReceive(ev(QStringLiteral("部分")));
    if (silence) request.onSilence();
    request.onStreamError(error);
    QTEST(request.finalText(), "result");
    QFETCH(bool, toast);
    QCOMPARE(toasts->toasts.size(), toast ? 1 : 0);
    if (toast) {
        QCOMPARE(toasts->toasts.first().first, ToastKind::Error);
        QCOMPARE(toasts->toasts.first().second, QStringLiteral("网络不稳定，连接中断！"));
    }
    // The marker itself is measured as the answer.
    QCOMPARE(request.costTokens(request.finalText()), 32 + static_cast<int>(characterLength(request.finalText())));
}

void TstStreamChunks::extractContentFallback() {
    QCOMPARE(EventStreamDecoder::extractContent(QStringLiteral("{\"content\": \"a\\n\",x \"content\" :\"b\"}")),
             QStringLiteral("a\\nb"));  // escapes stay as they are
    // A step of another shape gives its text through the fallback, once.
    Observed observed;
    ChatStreamRequest request = makeRequest(&observed);
    request.onDataReceive(QStringLiteral("data: {\"choices\":[{\"message\":{\"content\":\"hi\"}}]}\n\n"));
    request.onDataReceive(QStringLiteral(": ping\n\n"));
    request.onBodyEnd();
    QCOMPARE(request.finalText(), QStringLiteral("hi"));
}

QTEST_GUILESS_MAIN(TstStreamChunks)
#include "tst_stream_chunks.moc"
