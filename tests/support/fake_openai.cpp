/*
 * Scripts the answers of a chat, completion and search server by setting the response of a route
 * on the HTTP server. The step functions build single stream chunks through OpenAiWire, and
 * streamAnswer strings them into a whole stream. Each answer function returns the route's response
 * by reference, so a test can go on adjusting it.
 */
#include "support/fake_openai.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/openai_wire.h"

namespace {
QByteArray chunkJson(const QJsonObject &delta, const QJsonValue &finishReason) {
    // A default Stream is used for every chunk, so the chunks of one answer share the same stream
    // settings.
    return OpenAiWire::chunk(OpenAiWire::Stream{}, delta, finishReason);
}
}  // namespace

QByteArray FakeOpenAi::step(const QString &content) {
    // The null QJsonValue is the finish reason of a step that does not end the answer; only
    // stopStep passes a string.
    return chunkJson(QJsonObject{{"content", content}}, QJsonValue());
}

QByteArray FakeOpenAi::roleStep() {
    return chunkJson(QJsonObject{{"role", "assistant"}}, QJsonValue());
}

QByteArray FakeOpenAi::stopStep() {
    return chunkJson(QJsonObject{}, QStringLiteral("stop"));
}

QByteArray FakeOpenAi::event(const QByteArray &data) {
    return OpenAiWire::event(data);
}

QByteArray FakeOpenAi::errorBody(const QString &message, const QString &type, const QString &code) {
    return OpenAiWire::errorBody(message, type, code, OpenAiWire::Spelling::Spaced);
}

FakeResponse &FakeOpenAi::streamAnswer(const QStringList &texts, int delayMs) {
    // Two texts give five events: role, text, text, stop and [DONE]. The entries are bare data, as
    // sse() adds the "data: " framing.
    QList<QByteArray> datas{roleStep()};
    for (const QString &t : texts) datas.append(step(t));
    datas.append(stopStep());
    datas.append("[DONE]");
    return _server.route("POST", kChatPath).sse(datas, delayMs).chunked();
}

FakeResponse &FakeOpenAi::streamRaw(const QList<QByteArray> &writes, int delayMs) {
    // Nothing is framed here: the caller supplies the "data: " prefixes and blank lines, and may
    // cut in the middle of either.
    return _server.route("POST", kChatPath).contentType("text/event-stream").pieces(writes, delayMs).chunked();
}

FakeResponse &FakeOpenAi::completionAnswer(const QString &text, int totalTokens) {
    const QJsonObject body{
        {"id", "cmpl-fake"},
        {"object", "text_completion"},
        {"created", 1700000000},
        {"model", "gpt-3.5-turbo-instruct"},
        {"choices", QJsonArray{QJsonObject{
                        {"text", text}, {"index", 0}, {"logprobs", QJsonValue()}, {"finish_reason", "length"}}}},
        {"usage", QJsonObject{{"prompt_tokens", 1}, {"completion_tokens", 1}, {"total_tokens", totalTokens}}}};
    // Assignment replaces the route's whole response, so nothing set on it earlier carries over.
    return _server.route("POST", kCompletionsPath) = FakeResponse::json(200, body);
}

FakeResponse &FakeOpenAi::searchResults(const QStringList &bodies) {
    QJsonArray results;
    for (int i = 0; i < bodies.size(); ++i) {
        // Titles and links are numbered from 1, so the first body goes with "result 1". An empty
        // list still answers 200, with an empty array.
        results.append(QJsonObject{{"title", QStringLiteral("result %1").arg(i + 1)},
                                   {"body", bodies.at(i)},
                                   {"href", QStringLiteral("http://127.0.0.1/r%1").arg(i + 1)}});
    }
    return _server.route("GET", kSearchPath) = FakeResponse::json(200, results);
}
