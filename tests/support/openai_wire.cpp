/*
 * Builds the JSON and event-stream bytes that the fake model servers send. Streamed chunks and the
 * usage chunk grow from one shared object and come back as bare JSON, which the caller still has
 * to frame with event(). The error functions instead return whole responses around errorBody(). No
 * state is kept between calls.
 */
#include "support/openai_wire.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The caller supplies choices because that is where the two kinds of chunk differ: one element for
// a delta, none for usage.
QJsonObject chunkObject(const OpenAiWire::Stream &stream, const QJsonArray &choices) {
    return {{"id", stream.id},       {"object", "chat.completion.chunk"},      {"created", stream.created},
            {"model", stream.model}, {"system_fingerprint", QJsonValue::Null}, {"choices", choices}};
}

}  // namespace

QByteArray OpenAiWire::chunk(const Stream &stream, const QJsonObject &delta, const QJsonValue &finishReason) {
    const QJsonObject choice{
        {"index", 0}, {"delta", delta}, {"logprobs", QJsonValue::Null}, {"finish_reason", finishReason}};
    // Compact JSON has no line breaks, and event() relies on that: it writes a single "data: "
    // prefix, so indented JSON would spill onto lines without one.
    return QJsonDocument(chunkObject(stream, QJsonArray{choice})).toJson(QJsonDocument::Compact);
}

QByteArray OpenAiWire::usageChunk(const Stream &stream, int promptTokens, int completionTokens) {
    QJsonObject o = chunkObject(stream, QJsonArray());
    // The total is derived here: 12 prompt and 5 completion tokens give 17.
    o.insert(QStringLiteral("usage"), QJsonObject{{"prompt_tokens", promptTokens},
                                                  {"completion_tokens", completionTokens},
                                                  {"total_tokens", promptTokens + completionTokens}});
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray OpenAiWire::event(const QByteArray &data, const QByteArray &lineEnd) {
    return "data: " + data + lineEnd + lineEnd;
}

QByteArray OpenAiWire::errorBody(const QString &message, const QString &type, const QJsonValue &code,
                                 Spelling spelling) {
    const QJsonObject inner{{"message", message}, {"type", type}, {"param", QJsonValue::Null}, {"code", code}};
    switch (spelling) {
        case Spelling::Indented:
            return QJsonDocument(QJsonObject{{"error", inner}}).toJson(QJsonDocument::Indented);
        case Spelling::Spaced:
            // Compact output puts no space after a colon, so the outer object is written by hand;
            // the inner one is still serialised, which keeps quotes in the message escaped.
            return "{\"error\": " + QJsonDocument(inner).toJson(QJsonDocument::Compact) + "}";
        case Spelling::Compact:
            break;
    }
    return QJsonDocument(QJsonObject{{"error", inner}}).toJson(QJsonDocument::Compact);
}

FakeResponse OpenAiWire::error(int status, const QString &message, const QString &type, const QJsonValue &code) {
    return FakeResponse::json(status, errorBody(message, type, code));
}

FakeResponse OpenAiWire::modelNotFound(const QString &model) {
    return error(404, QStringLiteral("The model `%1` does not exist or you do not have access to it.").arg(model),
                 QStringLiteral("invalid_request_error"), QStringLiteral("model_not_found"));
}

QJsonObject OpenAiWire::modelList(const QStringList &ids, const QString &ownedBy) {
    QJsonArray data;
    for (const QString &id : ids)
        data.append(QJsonObject{{"id", id}, {"object", "model"}, {"created", 1700000000}, {"owned_by", ownedBy}});
    return {{"object", "list"}, {"data", data}};
}
