#pragma once

// The wire shapes of an OpenAI-style model service, as the service writes them, shared by the
// tests' FakeOpenAi and the demo stack's model double: streamed chunks, the usage chunk of
// stream_options.include_usage (empty choices), event-stream framing, error bodies, the 404 of a
// model the service does not offer, and the model list.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "support/fake_http_server.h"

class OpenAiWire {
public:
    struct Stream {
        QString id = QStringLiteral("chatcmpl-fake");
        qint64 created = 1703395058;
        QString model = QStringLiteral("gpt-5.6-terra");
    };
    // The data JSON of one chat.completion.chunk with one choice.
    static QByteArray chunk(const Stream &stream, const QJsonObject &delta, const QJsonValue &finishReason);
    // The last chunk before [DONE] when usage was asked for: "choices": [] and the token counts.
    static QByteArray usageChunk(const Stream &stream, int promptTokens, int completionTokens);
    // One event: "data: <data>" and a blank line, with the given line end ("\n" or "\r\n").
    static QByteArray event(const QByteArray &data, const QByteArray &lineEnd = "\n");

    // How an error body is spelled: the service writes it indented; relays compact it, with or
    // without a space after the colon of "error" (clients must not care).
    enum class Spelling { Indented, Spaced, Compact };
    static QByteArray errorBody(const QString &message, const QString &type, const QJsonValue &code,
                                Spelling spelling = Spelling::Indented);
    static FakeResponse error(int status, const QString &message, const QString &type, const QJsonValue &code);
    // The service's answer to a model name it does not list.
    static FakeResponse modelNotFound(const QString &model);
    // GET /v1/models.
    static QJsonObject modelList(const QStringList &ids, const QString &ownedBy);
};
