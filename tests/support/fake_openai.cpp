#include "support/fake_openai.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QByteArray chunkJson(const QJsonObject &delta, const QJsonValue &finishReason) {
    const QJsonObject choice{
        {"index", 0}, {"delta", delta}, {"logprobs", QJsonValue()}, {"finish_reason", finishReason}};
    const QJsonObject chunk{{"id", "chatcmpl-fake"},
                            {"object", "chat.completion.chunk"},
                            {"created", 1703395058},
                            {"model", "gpt-3.5-turbo-0613"},
                            {"choices", QJsonArray{choice}}};
    return QJsonDocument(chunk).toJson(QJsonDocument::Compact);
}
}  // namespace

QByteArray FakeOpenAi::step(const QString &content) {
    return chunkJson(QJsonObject{{"content", content}}, QJsonValue());
}

QByteArray FakeOpenAi::roleStep() {
    return chunkJson(QJsonObject{{"role", "assistant"}}, QJsonValue());
}

QByteArray FakeOpenAi::stopStep() {
    return chunkJson(QJsonObject{}, QStringLiteral("stop"));
}

QByteArray FakeOpenAi::event(const QByteArray &data) {
    return "data: " + data + "\n\n";
}

QByteArray FakeOpenAi::errorBody(const QString &message, const QString &type, const QString &code) {
    // Written by hand: the API puts a space after the colon of "error", which clients look for.
    const QJsonObject inner{{"message", message}, {"type", type}, {"param", QJsonValue()}, {"code", code}};
    return "{\"error\": " + QJsonDocument(inner).toJson(QJsonDocument::Compact) + "}";
}

FakeResponse &FakeOpenAi::streamAnswer(const QStringList &texts, int delayMs) {
    QList<QByteArray> datas{roleStep()};
    for (const QString &t : texts) datas.append(step(t));
    datas.append(stopStep());
    datas.append("[DONE]");
    return _server.route("POST", kChatPath).sse(datas, delayMs).chunked();
}

FakeResponse &FakeOpenAi::streamRaw(const QList<QByteArray> &writes, int delayMs) {
    return _server.route("POST", kChatPath).contentType("text/event-stream").pieces(writes, delayMs).chunked();
}

FakeResponse &FakeOpenAi::completionAnswer(const QString &text, int totalTokens) {
    const QJsonObject body{
        {"id", "cmpl-fake"},
        {"object", "text_completion"},
        {"created", 1700000000},
        {"model", "text-ada-001"},
        {"choices", QJsonArray{QJsonObject{
                        {"text", text}, {"index", 0}, {"logprobs", QJsonValue()}, {"finish_reason", "length"}}}},
        {"usage", QJsonObject{{"prompt_tokens", 1}, {"completion_tokens", 1}, {"total_tokens", totalTokens}}}};
    return _server.route("POST", kCompletionsPath) = FakeResponse::json(200, body);
}

FakeResponse &FakeOpenAi::searchResults(const QStringList &bodies) {
    QJsonArray results;
    for (int i = 0; i < bodies.size(); ++i) {
        results.append(QJsonObject{{"title", QStringLiteral("result %1").arg(i + 1)},
                                   {"body", bodies.at(i)},
                                   {"href", QStringLiteral("http://127.0.0.1/r%1").arg(i + 1)}});
    }
    return _server.route("GET", kSearchPath) = FakeResponse::json(200, results);
}
