// Handling of received chunks (pieces, pending fragments, server errors, the end marker) and the
// stream-error mapping, on the request state alone.
#include <QRandomGenerator>
#include <QTest>

#include "ai_chat/repository/impl/chat_stream_request.h"
#include "ai_chat/repository/utf8_stream_decoder.h"
#include "app/globals.h"
#include "stream_bodies.h"
#include "support/fake_openai.h"
#include "support/test_services.h"

namespace {
// Drives ChatStreamRequest with made-up event text and checks what a caller would see: the final
// text, progress calls, prepayments, toasts and cost. Text takes one of two routes in. feed()
// pushes raw bytes through Utf8StreamDecoder first and returns a Run, while most tests hand
// QString chunks straight to a request from makeRequest(), whose callbacks write into an Observed.
// A stream normally closes with onBodyEnd(), and finalText() is read after that or after an error
// call. Request state lasts for a whole stream, so a new case needs a new request.
QString ev(const QString &text) {
    return QString::fromUtf8(FakeOpenAi::event(FakeOpenAi::step(text)));
}

// The defaulted comparison covers both text and cost, so a split that keeps the words but changes
// the charge still counts as a difference.
struct Run {
    QString finalText;
    int cost = 0;
    bool operator==(const Run &) const = default;
};

// The body fed as the network split it (bytes, decoded as the connection decodes them).
Run feed(const QByteArray &body, const QList<qsizetype> &cuts) {
    // Declared before the request because the Toast handed to it is built on this sink.
    RecordingToastSink toasts;
    // The 48 is the 32 of the prompt already multiplied by the rate of 1.5. The cap of 1 << 20 is
    // far above these answers, so it does not flatten the cost.
    ChatStreamRequest request(Toast(toasts), ChatContext{ChatEntry::user(QStringLiteral("hi"))}, 1.5, 48, 1 << 20, {},
                              {});
    Utf8StreamDecoder decoder;
    QString decoded;
    qsizetype from = 0;
    QList<qsizetype> ends = cuts;
    // Adding the body size as the last end makes the loop deliver the tail after the final cut;
    // with no cuts it delivers the whole body in one piece.
    ends.append(body.size());
    for (const qsizetype end : ends) {
        // Ends must be ascending and within the body, since sliced() requires a valid range. For
        // cuts {3} in a 10-byte body the slices are bytes 0 to 2 and 3 to 9. The returned view is
        // used up before the next decode() call gets the same buffer.
        const QStringView text = decoder.decode(QByteArrayView(body).sliced(from, end - from), decoded);
        // A slice can yield no text, for example when it is empty or holds just the first byte of
        // a three-byte character.
        if (!text.isEmpty()) request.onDataReceive(text);
        from = end;
    }
    request.onBodyEnd();
    return {request.finalText(), request.costTokens(request.finalText())};
}

// The callbacks from makeRequest() keep a raw pointer to this object, so it has to outlive the
// request and stay at the same address.
struct Observed {
    QList<OpenAiAnswer> progress;
    QList<QPair<int, bool>> preCosts;
    RecordingToastSink toasts;
};

// Reduces the recorded toasts to pairs in the order shown, so one comparison checks kind, text,
// order and number.
QList<QPair<ToastKind, QString>> kindsAndTexts(const RecordingToastSink &toasts) {
    QList<QPair<ToastKind, QString>> out;
    for (const auto &shown : toasts.shown) out.append({shown.kind, shown.text});
    return out;
}

// A rate of 1.0 and a prompt cost of 32 let tests write expected costs as 32 plus the answer's
// characters. Pass a small maxTokens to reach the cap on the answer part.
ChatStreamRequest makeRequest(Observed *observed, int maxTokens = 2048) {
    const ChatContext messages{ChatEntry::user(QStringLiteral("hi"))};  // 32 characters
    return ChatStreamRequest(
        Toast(observed->toasts), messages, 1.0, 32, maxTokens,
        [observed](int used, bool isTest) -> std::optional<bool> {
            observed->preCosts.append({used, isTest});
            return true;
        },
        [observed](const ChatProgress &p) { observed->progress.append(p.answer()); });
}
}  // namespace

class TstStreamChunks : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each test function and each data row, so
    // process-wide state is reset on both sides of a case.
    void init() { resetTestProcess(); }
    void cleanup() { resetTestProcess(); }
    void pieces_data();
    void pieces();
    void progressAndPrepayment();
    void serverErrors_data();
    void serverErrors();
    void streamErrors_data();
    void streamErrors();
    void extractContentFallback();
    void splitsAnywhereGiveTheSameAnswer();
    void errorWordsInsideTheAnswerAreText();
    void connectionLostAfterTextKeepsIt();
    void readsToldOnceWithTheirWholeCost_data();
    void readsToldOnceWithTheirWholeCost();
};

void TstStreamChunks::splitsAnywhereGiveTheSameAnswer() {
    const QByteArray body = trickyBody();
    const Run whole = feed(body, {});
    QCOMPARE(whole.finalText, kTrickyTexts.join(QString()));
    // The sum is multiplied before the fraction is dropped: a length of 11 gives 43 * 1.5 = 64.5,
    // so 64. Rounding the parts separately could give another number.
    QCOMPARE(whole.cost, int(double(32 + characterLength(whole.finalText)) * 1.5));
    // Both bounds are included on purpose: a cut at 0 or at the body size adds an empty slice,
    // which must change nothing.
    for (qsizetype at = 0; at <= body.size(); ++at) {
        const Run split = feed(body, {at});
        if (!(split == whole)) QFAIL(qPrintable(QStringLiteral("split at %1: %2").arg(at).arg(split.finalText)));
    }
    // The fixed seed gives the same cuts on each run, so a failing round can be repeated.
    QRandomGenerator random(20231215);
    for (int round = 0; round < 300; ++round) {
        // The last argument runs from 2 to 41 and starts again after 40 rounds.
        const QList<qsizetype> cuts = randomCuts(random, body.size(), 2 + round % 40);
        QCOMPARE(feed(body, cuts), whole);
    }
}

void TstStreamChunks::errorWordsInsideTheAnswerAreText() {
    // Only the service's own error bodies raise the markers, never the text of a delta, whole or cut.
    const QString text =
        QStringLiteral("关于 invalid_api_key、insufficient_quota 和 context_length_exceeded: \"error\": {");
    const QString step = ev(text);
    // Cuts here fall between QChars, not bytes, and the end positions hand the request an empty
    // chunk directly, which feed() would have skipped.
    for (qsizetype at = 0; at <= step.size(); ++at) {
        Observed observed;
        ChatStreamRequest request = makeRequest(&observed);
        request.onDataReceive(step.left(at));
        request.onDataReceive(step.mid(at));
        // Checked before the body end, because a marker raised by mistake would complete the
        // request early. The message carries the cut position.
        QVERIFY2(!request.completed(), qPrintable(QString::number(at)));
        request.onBodyEnd();
        QCOMPARE(request.finalText(), text);
    }
}

void TstStreamChunks::connectionLostAfterTextKeepsIt() {
    Observed observed;
    const RecordingToastSink &toasts = observed.toasts;
    ChatStreamRequest request = makeRequest(&observed);
    request.onDataReceive(ev(QStringLiteral("部分")));
    // Text has already arrived, so the loss yields the cancel marker and one toast, and the error
    // string does not reach finalText().
    request.onConnectionLost(QStringLiteral("Remote host closed the connection"));
    // Ends like a stop: the caller keeps, stores and charges the text of the last progress call.
    QCOMPARE(request.finalText(), OpenAiMarkers::cancel);
    QCOMPARE(observed.progress.last().showResult, QStringLiteral("部分"));
    QCOMPARE(kindsAndTexts(toasts),
             (QList<QPair<ToastKind, QString>>{{ToastKind::Error, QStringLiteral("网络不稳定，连接中断！")}}));

    // This second request shares the same Observed, so the toast count of 1 below proves that a
    // loss before any text adds no toast.
    ChatStreamRequest early = makeRequest(&observed);
    early.onConnectionLost(QStringLiteral("Remote host closed the connection"));
    // With no text to keep, the error string itself becomes the result, wrapped in double colons.
    QCOMPARE(early.finalText(), QStringLiteral("::Remote host closed the connection::"));
    QCOMPARE(toasts.shown.size(), 1);
}

void TstStreamChunks::readsToldOnceWithTheirWholeCost_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("told") << "tell";
    QTest::newRow("user stop") << "stop";
    QTest::newRow("connection lost") << "lost";
    QTest::newRow("body end") << "end";
}

void TstStreamChunks::readsToldOnceWithTheirWholeCost() {
    // Reads taken together are told once, however the stream goes on: the last progress is the
    // whole text, with the cost counted over all of it (a family emoji cut at a joiner between
    // reads is one character).
    QFETCH(QString, end);
    Observed observed;
    ChatStreamRequest request = makeRequest(&observed);
    // onDataReceive() both takes the text in and reports it, which accounts for the single
    // progress call expected after the two receive() calls.
    request.onDataReceive(ev(QStringLiteral("起")));
    // receive() takes text in without a progress call. This read ends in a joiner, so counting
    // each read on its own would see the family as two characters and give 32 + 8.
    request.receive(ev(QStringLiteral("好👨‍")));
    request.receive(ev(QStringLiteral("👩‍👧\"")));
    QCOMPARE(observed.progress.size(), 1);
    if (end == QLatin1String("tell")) {
        request.tell();
        request.tell();  // nothing new: no call
    }
    if (end == QLatin1String("stop")) request.onStreamError(ChatStreamRequest::kClosedWhileReceiving);
    if (end == QLatin1String("lost")) request.onConnectionLost(QStringLiteral("Remote host closed the connection"));
    if (end == QLatin1String("end")) request.onBodyEnd();
    // Whichever ending was chosen, exactly one more call reports the pending text; for "tell" this
    // also shows that the second tell() stayed silent.
    QCOMPARE(observed.progress.size(), 2);
    const QString whole = QStringLiteral("起好👨‍👩‍👧\"");
    QCOMPARE(observed.progress.last().showResult, whole);
    // As JSON: the quotes, 起, 好, the family, the escaped quote's two characters.
    QCOMPARE(observed.progress.last().costTokens, 32 + 7);
    // Counting the whole text afresh must agree with the cost that was kept up while streaming.
    QCOMPARE(request.costTokens(whole), 32 + 7);
}

void TstStreamChunks::pieces_data() {
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QString>("content");
    const QString hel = ev(QStringLiteral("Hel"));
    const QString role = QString::fromUtf8(FakeOpenAi::event(FakeOpenAi::roleStep()));
    QTest::newRow("two pieces in one chunk")
        << QStringList{ev(QStringLiteral("你")) + ev(QStringLiteral("好"))} << QStringLiteral("你好");
    // Adding 2 to the position of "Hel" leaves "He" in the first chunk and starts the second with
    // "l", which also brings a complete further event.
    QTest::newRow("cut inside the text") << QStringList{hel.left(hel.indexOf(QStringLiteral("Hel")) + 2),
                                                        hel.mid(hel.indexOf(QStringLiteral("Hel")) + 2) +
                                                            ev(QStringLiteral("lo"))}
                                         << QStringLiteral("Hello");
    // The fallback already showed "Hel" from the cut piece; completing it must not add it again.
    QTest::newRow("cut after the text") << QStringList{hel.left(hel.indexOf(QStringLiteral("Hel")) + 5),
                                                       hel.mid(hel.indexOf(QStringLiteral("Hel")) + 5),
                                                       ev(QStringLiteral("lo"))}
                                        << QStringLiteral("Hello");
    QTest::newRow("role-only first step") << QStringList{role, ev(QStringLiteral("a"))} << QStringLiteral("a");
    QTest::newRow("role and text in one chunk") << QStringList{role + ev(QStringLiteral("a"))} << QStringLiteral("a");
    // A client that falls behind reads the last text together with the end marker.
    QTest::newRow("DONE in the chunk of the last text")
        << QStringList{ev(QStringLiteral("a")), ev(QStringLiteral("b")) + QStringLiteral("data: [DONE]\n\n")}
        << QStringLiteral("ab");
    const QString esc = ev(QStringLiteral("line1\nline2 print(\"hi\")"));
    // The first chunk ends with the backslash of the newline escape and the second starts with its
    // letter, so neither half can be decoded alone.
    QTest::newRow("cut inside an escape")
        << QStringList{esc.left(esc.indexOf(u'\\') + 1), esc.mid(esc.indexOf(u'\\') + 1)}
        << QStringLiteral("line1\nline2 print(\"hi\")");
    // The last six characters of the event arrive late and another event follows, so text already
    // taken from the cut piece must be neither lost nor doubled.
    QTest::newRow("cut after escaped text")
        << QStringList{esc.left(esc.size() - 6), esc.right(6), ev(QStringLiteral("!"))}
        << QStringLiteral("line1\nline2 print(\"hi\")!");
    // "dat" ends the first read and mid(3) removes the same three characters from the next event,
    // so the field name is only whole across the two reads.
    QTest::newRow("read ends inside the marker")
        << QStringList{ev(QStringLiteral("x")) + QStringLiteral("dat"), ev(QStringLiteral("y")).mid(3)}
        << QStringLiteral("xy");
    // "data: " inside a JSON string must not start a new piece; only its place at the start of a
    // line gives it that meaning.
    QTest::newRow("the marker inside the text") << QStringList{ev(QStringLiteral("SSE 的格式: data: {\"a\":1}"))}
                                                << QStringLiteral("SSE 的格式: data: {\"a\":1}");
    // Only the line ends of the framing change here, since the text "c" holds no newline of its
    // own.
    QTest::newRow("CRLF lines")
        << QStringList{ev(QStringLiteral("c")).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))}
        << QStringLiteral("c");
    QTest::newRow("escapes decoded") << QStringList{ev(QStringLiteral("\"引号\"\n"))} << QStringLiteral("\"引号\"\n");
    QTest::newRow("comment lines skipped")
        << QStringList{QStringLiteral(": keep-alive\n\n"), ev(QStringLiteral("x"))} << QStringLiteral("x");
}

void TstStreamChunks::pieces() {
    QFETCH(QStringList, chunks);
    Observed observed;
    ChatStreamRequest request = makeRequest(&observed);
    for (const QString &chunk : chunks) request.onDataReceive(chunk);
    // Compared before onBodyEnd(), so the text has to be available from the chunks alone and may
    // not wait for the end of the body.
    QTEST(request.content(), "content");
    // This holds for the [DONE] row as well: reading that marker does not by itself complete the
    // request.
    QVERIFY(!request.completed());
    request.onBodyEnd();
    QTEST(request.finalText(), "content");
}

void TstStreamChunks::progressAndPrepayment() {
    Observed observed;
    // With a cap of 6, the third piece lands exactly on the limit and the fourth goes past it.
    ChatStreamRequest request = makeRequest(&observed, 6);
    request.onDataReceive(QString::fromUtf8(FakeOpenAi::event(FakeOpenAi::roleStep())));
    request.onDataReceive(ev(QStringLiteral("你")));
    request.onDataReceive(ev(QStringLiteral("好\"")));
    request.onDataReceive(ev(QStringLiteral("abcdef")));
    // Progress after every piece, even one without text; the prepayment once, at the first text.
    QCOMPARE(observed.progress.size(), 4);
    QCOMPARE(observed.progress.at(0).showResult, QString());
    // Empty text still costs 2, the pair of quotes around an empty JSON string.
    QCOMPARE(observed.progress.at(0).costTokens, 32 + 2);
    QCOMPARE(observed.progress.at(1).costTokens, 32 + 3);  // "你" quoted
    QCOMPARE(observed.progress.at(2).costTokens, 32 + 6);  // "你好\"" → 6 characters
    // Uncapped, the quoted answer would count 12 characters: two quotes, 你, 好, two for the escaped
    // quote and six letters.
    QCOMPARE(observed.progress.at(3).costTokens, 32 + 6);  // the answer part stops at maxTokens
    // The cap limits the cost only; the shown text keeps growing.
    QCOMPARE(observed.progress.at(3).showResult, QStringLiteral("你好\"abcdef"));
    // The prepayment reports the 32 of the prompt without any of the answer.
    QCOMPARE(observed.preCosts, (QList<QPair<int, bool>>{{32, false}}));
}

void TstStreamChunks::serverErrors_data() {
    QTest::addColumn<QString>("chunk");
    QTest::addColumn<QString>("result");
    QTest::newRow("invalid key") << QString::fromUtf8(FakeOpenAi::errorBody("Incorrect API key",
                                                                            "invalid_request_error", "invalid_api_key"))
                                 << OpenAiMarkers::invalidApiKey;
    QTest::newRow("quota") << QString::fromUtf8(
                                  FakeOpenAi::errorBody("quota", "insufficient_quota", "insufficient_quota"))
                           << OpenAiMarkers::invalidApiKey;
    // A bare word with no JSON around it, so recognition cannot depend on parsing an error object.
    QTest::newRow("billing") << QStringLiteral("billing_not_active") << OpenAiMarkers::invalidApiKey;
    QTest::newRow("context length") << QString::fromUtf8(FakeOpenAi::errorBody("too long", "invalid_request_error",
                                                                               "context_length_exceeded"))
                                    << OpenAiMarkers::contextFull;
    // The outer brace is left open, so the error must be recognised although the piece is not
    // complete JSON.
    QTest::newRow("error object in a data piece")
        << QStringLiteral("data: {\"error\": {\"message\": \"boom\", \"type\": \"server_error\"}")
        << OpenAiMarkers::invalidApiKey;
}

void TstStreamChunks::serverErrors() {
    // An error body before any text, decided once it is whole: as a line of its own, or at the end of the body.
    QFETCH(QString, chunk);
    for (const bool lineEnd : {true, false}) {
        Observed observed;
        ChatStreamRequest request = makeRequest(&observed);
        request.onDataReceive(lineEnd ? chunk + QStringLiteral("\n") : chunk);
        if (!lineEnd) QVERIFY(!request.completed());  // an unfinished line decides nothing
        // For the run without a line end, this call is what turns the waiting line into a result.
        request.onBodyEnd();
        QTEST(request.finalText(), "result");
        // Later chunks change nothing.
        request.onDataReceive(ev(QStringLiteral("后")));
        QTEST(request.finalText(), "result");
        // The text sent after the error must not reach content() either.
        QCOMPARE(request.content(), QString());
        QVERIFY(observed.toasts.shown.isEmpty());
    }
}

void TstStreamChunks::streamErrors_data() {
    QTest::addColumn<bool>("textFirst");
    QTest::addColumn<bool>("silence");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("toast");
    const QString closed = ChatStreamRequest::kClosedWhileReceiving;
    QTest::newRow("user stop") << true << false << closed << OpenAiMarkers::cancel << false;
    // The same closing error as a user stop; the earlier silence is what adds the toast.
    QTest::newRow("silence after text") << true << true << closed << OpenAiMarkers::cancel << true;
    QTest::newRow("silence before text") << false << true << closed << OpenAiMarkers::connectTimeout << false;
    // Unlike onConnectionLost(), onStreamError() with another message replaces the result even
    // though text had arrived.
    QTest::newRow("other error") << true << false << QStringLiteral("Connection closed")
                                 << QStringLiteral("::Connection closed::") << false;
}

void TstStreamChunks::streamErrors() {
    QFETCH(bool, textFirst);
    QFETCH(bool, silence);
    QFETCH(QString, error);
    Observed observed;
    const RecordingToastSink &toasts = observed.toasts;
    ChatStreamRequest request = makeRequest(&observed);
    if (textFirst) request.onDataReceive(ev(QStringLiteral("部分")));
    // Has to come before the error, because the mapping depends on silence already noted.
    if (silence) request.onSilence();
    request.onStreamError(error);
    QTEST(request.finalText(), "result");
    QFETCH(bool, toast);
    QCOMPARE(toasts.shown.size(), toast ? 1 : 0);
    if (toast) {
        QCOMPARE(toasts.shown.first().kind, ToastKind::Error);
        QCOMPARE(toasts.shown.first().text, QStringLiteral("网络不稳定，连接中断！"));
    }
    // The marker itself is measured as the answer.
    QCOMPARE(request.costTokens(request.finalText()), 32 + static_cast<int>(characterLength(request.finalText())));
}

void TstStreamChunks::extractContentFallback() {
    // The stray x makes this invalid JSON and the second key has a space before its colon, yet
    // both values are found and joined in order.
    QCOMPARE(EventStreamDecoder::extractContent(QStringLiteral("{\"content\": \"a\\n\",x \"content\" :\"b\"}")),
             QStringLiteral("a\\nb"));  // escapes stay as they are
    // A step of another shape gives its text through the fallback, once.
    Observed observed;
    ChatStreamRequest request = makeRequest(&observed);
    // The text sits under "message" where a streaming step has "delta". The ping and the body end
    // that follow must not add it again.
    request.onDataReceive(QStringLiteral("data: {\"choices\":[{\"message\":{\"content\":\"hi\"}}]}\n\n"));
    request.onDataReceive(QStringLiteral(": ping\n\n"));
    request.onBodyEnd();
    QCOMPARE(request.finalText(), QStringLiteral("hi"));
}

// Runs on QCoreApplication, so no display is needed. The .moc include is required because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstStreamChunks)
#include "tst_stream_chunks.moc"
