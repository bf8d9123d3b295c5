// Handling of received chunks (pieces, pending fragments, server errors, the end marker) and the
// stream-error mapping, on the request state alone.
#include <QRandomGenerator>
#include <QTest>

#include "ai_chat/repository/delta_step.h"
#include "ai_chat/repository/impl/chat_stream_request.h"
#include "ai_chat/repository/utf8_stream_decoder.h"
#include "app/globals.h"
#include "app/platform/toast_sink.h"
#include "support/fake_openai.h"

namespace {
QString ev(const QString &text) {
    return QString::fromUtf8(FakeOpenAi::event(FakeOpenAi::step(text)));
}

// A step written the way ASCII-only encoders write it: every non-ASCII character as \uXXXX
// (surrogate pairs for emoji).
QByteArray asciiStep(const QString &text) {
    QByteArray out = "{\"choices\":[{\"delta\":{\"content\":\"";
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += '\\' + QByteArray(1, char(c.unicode()));
        else if (c == u'\n')
            out += "\\n";
        else if (c == u'\t')
            out += "\\t";
        else if (c.unicode() < 0x80)
            out += char(c.unicode());
        else
            out += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    }
    return out + "\"},\"index\":0}]}";
}

// Texts that any split must leave intact: quotes, backslashes, line breaks, escapes of every
// kind, CJK, emoji (a surrogate pair and a ZWJ sequence), the server's error words and the marker.
const QStringList kTrickyTexts{QStringLiteral("print(\"hi\")\n"),
                               QStringLiteral("C:\\path\\"),
                               QStringLiteral("中文，"),
                               QStringLiteral("😀👨‍👩‍👧"),
                               QStringLiteral("\t\u00e9\u4e2d"),
                               QStringLiteral("invalid_api_key / context_length_exceeded"),
                               QStringLiteral("\"error\": {"),
                               QStringLiteral("data: [DONE] data: x"),
                               QStringLiteral("尾")};

// The usual stream of those texts, some steps escaped to ASCII, ending with [DONE].
QByteArray trickyBody() {
    QByteArray body = FakeOpenAi::event(FakeOpenAi::roleStep());
    for (qsizetype i = 0; i < kTrickyTexts.size(); ++i)
        body += FakeOpenAi::event(i % 2 ? asciiStep(kTrickyTexts.at(i)) : FakeOpenAi::step(kTrickyTexts.at(i)));
    return body + FakeOpenAi::event(FakeOpenAi::stopStep()) + "data: [DONE]\n\n";
}

struct Run {
    QString finalText;
    int cost = 0;
    bool operator==(const Run &) const = default;
};

// The body fed as the network split it (bytes, decoded as the connection decodes them).
Run feed(const QByteArray &body, const QList<qsizetype> &cuts) {
    ChatStreamRequest request(ChatContext{ChatEntry::user(QStringLiteral("hi"))}, 1.5, 48, 1 << 20, {}, {});
    Utf8StreamDecoder decoder;
    QString decoded;
    qsizetype from = 0;
    QList<qsizetype> ends = cuts;
    ends.append(body.size());
    for (const qsizetype end : ends) {
        const QStringView text = decoder.decode(QByteArrayView(body).sliced(from, end - from), decoded);
        if (!text.isEmpty()) request.onDataReceive(text);
        from = end;
    }
    request.onBodyEnd();
    return {request.finalText(), request.costTokens(request.finalText())};
}

// What each reading yields for a body split at cuts: the texts in order and how it ended.
QStringList decode(EventStreamDecoder::Reading reading, const QString &body, const QList<qsizetype> &cuts) {
    EventStreamDecoder decoder(reading);
    QStringList out;
    QString text;
    qsizetype from = 0;
    QList<qsizetype> ends = cuts;
    ends.append(body.size());
    for (const qsizetype end : ends) {
        const auto outcome = decoder.onChunk(QStringView(body).mid(from, end - from), false, text);
        if (outcome.kind == EventStreamDecoder::Outcome::Kind::Error)
            return out << QStringLiteral("error ") + outcome.text;
        from = end;
    }
    const auto outcome = decoder.finish(text);
    if (outcome.kind == EventStreamDecoder::Outcome::Kind::Error) return out << QStringLiteral("error ") + outcome.text;
    return out << text;
}

QList<qsizetype> randomCuts(QRandomGenerator &random, qsizetype size, int count) {
    QList<qsizetype> cuts;
    for (int i = 0; i < count; ++i) cuts.append(random.bounded(qint64(size) + 1));
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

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
        [observed](const ChatProgress &p) { observed->progress.append(p.answer()); });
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
    void splitsAnywhereGiveTheSameAnswer();
    void errorWordsInsideTheAnswerAreText();
    void scanMatchesFullParser();
    void scanOfMutatedStepsMatchesFullParser();
    void connectionLostAfterTextKeepsIt();
    void utf8ReadsDecodeAsQtDoes();
};

// Byte streams of well-formed text, byte order marks, noncharacters and malformed or cut
// sequences, split at random: each read gives Qt's decoder's text, error and unfinished state.
void TstStreamChunks::utf8ReadsDecodeAsQtDoes() {
    const QList<QByteArray> fragments{"data: {\"content\":\"",
                                      "abcdefghijklmnop",
                                      "\xc3\xa9",
                                      "\xe4\xb8\xad\xe6\x96\x87",
                                      "\xf0\x9f\x91\xa9\xe2\x80\x8d",
                                      "\xef\xbb\xbf",
                                      "\xef\xbf\xbe",
                                      "\xf4\x8f\xbf\xbf",
                                      "\xed\x9f\xbf",
                                      "\n\n",
                                      "\x80",
                                      "\xc0\x80",
                                      "\xc1\xbf",
                                      "\xe0\x9f\xbf",
                                      "\xed\xa0\x80",
                                      "\xf0\x8f\xbf\xbf",
                                      "\xf4\x90\x80\x80",
                                      "\xf5\x80\x80\x80",
                                      "\xff",
                                      "\xe4\xb8",
                                      "\xf0\x9f"};
    const int wellFormed = 10;  // the fragments before this index
    QRandomGenerator random(5);
    for (int round = 0; round < 4000; ++round) {
        QByteArray body;
        const bool clean = round % 2 == 0;
        for (int i = random.bounded(1, 12); i > 0; --i)
            body += fragments.at(random.bounded(clean ? wellFormed : int(fragments.size())));
        Utf8StreamDecoder decoder;
        Utf8StreamDecoder reference;  // Qt's decoder alone
        QString buffer;
        QList<qsizetype> ends = randomCuts(random, body.size(), 1 + round % 6);
        ends.append(body.size());
        qsizetype from = 0;
        for (const qsizetype end : ends) {
            const QByteArray read = body.sliced(from, end - from);
            from = end;
            const QStringView text = decoder.decode(read, buffer);
            const QString expected = reference.decode(read);
            if (text != expected || decoder.malformed() != reference.malformed() ||
                decoder.unfinished() != reference.unfinished())
                QFAIL(qPrintable(
                    QStringLiteral("%1 at %2").arg(QString::fromLatin1(body.toHex()), QString::number(end))));
        }
        if (clean) QVERIFY(!decoder.malformed());
    }
    // Every code point, read whole after a first read.
    QByteArray all;
    for (char32_t c = 1; c <= 0x10ffff; ++c)
        if (!QChar::isSurrogate(c)) all += QString::fromUcs4(&c, 1).toUtf8();
    Utf8StreamDecoder decoder;
    QString buffer;
    QCOMPARE(decoder.decode(QByteArray("x"), buffer), QStringLiteral("x"));
    QCOMPARE(decoder.decode(all, buffer), QString::fromUtf8(all));
    QVERIFY(!decoder.malformed());
}

void TstStreamChunks::splitsAnywhereGiveTheSameAnswer() {
    const QByteArray body = trickyBody();
    const Run whole = feed(body, {});
    QCOMPARE(whole.finalText, kTrickyTexts.join(QString()));
    QCOMPARE(whole.cost, int(double(32 + characterLength(whole.finalText)) * 1.5));
    for (qsizetype at = 0; at <= body.size(); ++at) {
        const Run split = feed(body, {at});
        if (!(split == whole)) QFAIL(qPrintable(QStringLiteral("split at %1: %2").arg(at).arg(split.finalText)));
    }
    QRandomGenerator random(20231215);
    for (int round = 0; round < 300; ++round) {
        const QList<qsizetype> cuts = randomCuts(random, body.size(), 2 + round % 40);
        QCOMPARE(feed(body, cuts), whole);
    }
}

void TstStreamChunks::errorWordsInsideTheAnswerAreText() {
    // Only the service's own error bodies raise the markers, never the text of a delta, whole or cut.
    const QString text =
        QStringLiteral("关于 invalid_api_key、insufficient_quota 和 context_length_exceeded: \"error\": {");
    const QString step = ev(text);
    for (qsizetype at = 0; at <= step.size(); ++at) {
        Observed observed;
        ChatStreamRequest request = makeRequest(&observed);
        request.onDataReceive(step.left(at));
        request.onDataReceive(step.mid(at));
        QVERIFY2(!request.completed(), qPrintable(QString::number(at)));
        request.onBodyEnd();
        QCOMPARE(request.finalText(), text);
    }
}

void TstStreamChunks::scanMatchesFullParser() {
    // Recorded shapes: the usual stream, ASCII escapes, a pretty-printed error body, CRLF lines,
    // steps of other shapes (message, null or numeric content, keys reordered or repeated,
    // exponents, nested extras) and a body that stops inside a step.
    const QString usual = QString::fromUtf8(trickyBody());
    const QStringList bodies{
        usual,
        QString(usual).replace(QStringLiteral("\n"), QStringLiteral("\r\n")),
        QStringLiteral(
            "{\n    \"error\": {\n        \"message\": \"This model's maximum context length is 4097 tokens\",\n"
            "        \"type\": \"invalid_request_error\",\n        \"code\": \"context_length_exceeded\"\n    }\n}\n"),
        QStringLiteral("data: {\"choices\":[{\"message\":{\"content\":\"m\\n\"}}]}\n\n"
                       "data: {\"choices\":[{\"delta\":{\"content\":null}}]}\n\n"
                       "data: {\"choices\":[{\"delta\":{\"content\":5}}]}\n\n"
                       "data: "
                       "{\"x\":[1,2.5,-0,{\"y\":[true,false,null]}],\"choices\":[{\"delta\":{\"role\":\"a\","
                       "\"content\":\"r\"}},{\"delta\":{}}]}\n\n"
                       "data: {\"choices\":[{\"delta\":{\"content\":\"a\",\"content\":\"b\"}}]}\n\n"
                       "data: {\"choices\":[{\"delta\":{\"content\":\"e\"}}],\"n\":1e3}\n\n"
                       "data: {\"choices\":[{\"delta\":{\"content\":\"\\ud800\"}}]}\n\n"
                       "data: {\"choi\\u0063es\":[{\"delta\":{\"content\":\"k\"}}]}\n\n"
                       "data:  { \"choices\" : [ { \"delta\" : { \"content\" : \"w\" } } ] } \n\n"
                       "data: {\"choices\":[{\"delta\":{\"content\":\"x\"}}]} tail\n\n"
                       "data: {\"choices\":[{\"delta\":{\"content\":\"cut"),
    };
    QRandomGenerator random(7);
    for (const QString &body : bodies) {
        const QStringList reference = decode(EventStreamDecoder::Reading::FullParser, body, {});
        QCOMPARE(decode(EventStreamDecoder::Reading::Scan, body, {}), reference);
        for (int round = 0; round < 200; ++round) {
            const QList<qsizetype> cuts = randomCuts(random, body.size(), 1 + round % 12);
            QCOMPARE(decode(EventStreamDecoder::Reading::Scan, body, cuts),
                     decode(EventStreamDecoder::Reading::FullParser, body, cuts));
        }
    }
}

void TstStreamChunks::scanOfMutatedStepsMatchesFullParser() {
    // Valid steps with characters replaced, inserted, dropped or cut: the scan answers a text only
    // where the full parser gives the same text, and "incomplete" only where it fails.
    const QStringList seeds{
        QString::fromUtf8(FakeOpenAi::step(QStringLiteral("a\"b\\c\n中😀"))),
        QString::fromUtf8(asciiStep(QStringLiteral("é😀x"))),
        QStringLiteral("{\"choices\":[{\"delta\":{\"content\":\"v\"},\"n\":[1,-2.5,{}]}],\"t\":true}")};
    const QString alphabet = QStringLiteral("{}[]\",:\\/ \n0123456789.-+eEtrufalsnu\u00e9中\x01");
    QRandomGenerator random(99);
    int texts = 0;
    for (int round = 0; round < 20000; ++round) {
        QString piece = seeds.at(round % seeds.size());
        for (int edits = 1 + random.bounded(3); edits > 0; --edits) {
            const qsizetype at = random.bounded(qint64(piece.size()) + 1);
            const QChar c = alphabet.at(random.bounded(qint64(alphabet.size())));
            switch (random.bounded(4)) {
                case 0:
                    if (at < piece.size()) piece[at] = c;
                    break;
                case 1:
                    piece.insert(at, c);
                    break;
                case 2:
                    piece.remove(at, 1);
                    break;
                default:
                    piece.truncate(at);
                    break;
            }
        }
        // Text decoded from UTF-8 never holds half a surrogate pair.
        if (QString::fromUtf8(piece.toUtf8()) != piece) continue;
        QString scanned;
        const DeltaStep::Scan scan = DeltaStep::scan(piece, scanned);
        const std::optional<QString> parsed = DeltaStep::parse(piece);
        if (scan.kind == DeltaStep::Scan::Kind::Text) {
            ++texts;
            QVERIFY2(parsed && *parsed == scanned, qPrintable(piece));
        } else {
            QVERIFY2(scanned.isEmpty(), qPrintable(piece));
            if (scan.kind == DeltaStep::Scan::Kind::Incomplete) QVERIFY2(!parsed, qPrintable(piece));
        }
    }
    QVERIFY(texts > 1000);  // the mutations leave many steps readable
}

void TstStreamChunks::connectionLostAfterTextKeepsIt() {
    auto toasts = std::make_shared<ToastRecorder>();
    setAppToastSink(toasts);
    Observed observed;
    ChatStreamRequest request = makeRequest(&observed);
    request.onDataReceive(ev(QStringLiteral("部分")));
    request.onConnectionLost(QStringLiteral("Remote host closed the connection"));
    // Ends like a stop: the caller keeps, stores and charges the text of the last progress call.
    QCOMPARE(request.finalText(), OpenAiMarkers::cancel);
    QCOMPARE(observed.progress.last().showResult, QStringLiteral("部分"));
    QCOMPARE(toasts->toasts,
             (QList<QPair<ToastKind, QString>>{{ToastKind::Error, QStringLiteral("网络不稳定，连接中断！")}}));

    ChatStreamRequest early = makeRequest(&observed);
    early.onConnectionLost(QStringLiteral("Remote host closed the connection"));
    QCOMPARE(early.finalText(), QStringLiteral("::Remote host closed the connection::"));
    QCOMPARE(toasts->toasts.size(), 1);
}

void TstStreamChunks::pieces_data() {
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QString>("content");
    const QString hel = ev(QStringLiteral("Hel"));
    const QString role = QString::fromUtf8(FakeOpenAi::event(FakeOpenAi::roleStep()));
    QTest::newRow("two pieces in one chunk")
        << QStringList{ev(QStringLiteral("你")) + ev(QStringLiteral("好"))} << QStringLiteral("你好");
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
    QTest::newRow("cut inside an escape")
        << QStringList{esc.left(esc.indexOf(u'\\') + 1), esc.mid(esc.indexOf(u'\\') + 1)}
        << QStringLiteral("line1\nline2 print(\"hi\")");
    QTest::newRow("cut after escaped text")
        << QStringList{esc.left(esc.size() - 6), esc.right(6), ev(QStringLiteral("!"))}
        << QStringLiteral("line1\nline2 print(\"hi\")!");
    QTest::newRow("read ends inside the marker")
        << QStringList{ev(QStringLiteral("x")) + QStringLiteral("dat"), ev(QStringLiteral("y")).mid(3)}
        << QStringLiteral("xy");
    QTest::newRow("the marker inside the text") << QStringList{ev(QStringLiteral("SSE 的格式: data: {\"a\":1}"))}
                                                << QStringLiteral("SSE 的格式: data: {\"a\":1}");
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
    QCOMPARE(observed.progress.at(1).costTokens, 32 + 3);  // "你" quoted
    QCOMPARE(observed.progress.at(2).costTokens, 32 + 6);  // "你好\"" → 6 characters
    QCOMPARE(observed.progress.at(3).costTokens, 32 + 6);  // the answer part stops at maxTokens
    QCOMPARE(observed.progress.at(3).showResult, QStringLiteral("你好\"abcdef"));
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
    QTest::newRow("billing") << QStringLiteral("billing_not_active") << OpenAiMarkers::invalidApiKey;
    QTest::newRow("context length") << QString::fromUtf8(FakeOpenAi::errorBody("too long", "invalid_request_error",
                                                                               "context_length_exceeded"))
                                    << OpenAiMarkers::contextFull;
    QTest::newRow("error object in a data piece")
        << QStringLiteral("data: {\"error\": {\"message\": \"boom\", \"type\": \"server_error\"}")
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
    QTest::newRow("other error") << true << false << QStringLiteral("Connection closed")
                                 << QStringLiteral("::Connection closed::") << false;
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
