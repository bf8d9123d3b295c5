/*
 * Serves a model list and chat completions under one base path, each handler first letting a set
 * replacement win and then checking the key. What a chat says is state stored by answer() and read
 * when a request arrives, so a test scripts the answer before the client asks. OpenAiWire shapes
 * the JSON and the events; the code here decides their order and which field carries the thinking.
 */
#include "support/compatible_server.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "support/openai_wire.h"

CompatibleServer::CompatibleServer(QString basePath, QString key, QStringList models)
    : _basePath(std::move(basePath)), _key(std::move(key)), _models(std::move(models)) {
    // The handlers capture this, so the object must stay at its address while the server can call
    // them. The base path is joined without a separator and must bring its own leading slash:
    // "/v1" gives "/v1/chat/completions".
    _server.handle("POST", _basePath + QStringLiteral("/chat/completions"),
                   [this](const RecordedRequest &r) { return chatAnswer(r); });
    _server.handle("GET", _basePath + QStringLiteral("/models"),
                   [this](const RecordedRequest &r) { return modelList(r); });
}

bool CompatibleServer::start() {
    return _server.start();
}

QString CompatibleServer::baseUrl() const {
    return _server.baseUrl().toString() + _basePath;
}

void CompatibleServer::answer(const QStringList &thinking, const QStringList &text, Dialect dialect) {
    _thinking = thinking;
    _text = text;
    _dialect = dialect;
}

QList<RecordedRequest> CompatibleServer::chatRequests() const {
    return _server.requestsTo(_basePath + QStringLiteral("/chat/completions"));
}

QList<RecordedRequest> CompatibleServer::modelRequests() const {
    return _server.requestsTo(_basePath + QStringLiteral("/models"));
}

bool CompatibleServer::keyOk(const RecordedRequest &request) const {
    // The whole header value is compared byte for byte, so "bearer" in lower case is refused like
    // a wrong key.
    return request.header("Authorization") == "Bearer " + _key.toUtf8();
}

FakeResponse CompatibleServer::modelList(const RecordedRequest &request) const {
    if (_replacement) return *_replacement;
    if (!keyOk(request))
        return OpenAiWire::error(401, QStringLiteral("Authentication Fails, Your api key is invalid"),
                                 QStringLiteral("authentication_error"), QStringLiteral("invalid_api_key"));
    return FakeResponse::json(200, OpenAiWire::modelList(_models, QStringLiteral("compatible")));
}

FakeResponse CompatibleServer::chatAnswer(const RecordedRequest &request) const {
    // Checked before the key, so a request with a wrong key gets the replacement too. It is not
    // cleared here and holds for later requests.
    if (_replacement) return *_replacement;
    if (!keyOk(request))
        return OpenAiWire::error(401, QStringLiteral("Authentication Fails, Your api key is invalid"),
                                 QStringLiteral("authentication_error"), QStringLiteral("invalid_api_key"));
    const QJsonObject body = request.json();
    const QString model = body.value(QLatin1String("model")).toString();
    // Only 400 selects this form; with any other status set, an unknown model falls through to
    // modelNotFound.
    if (!_models.contains(model) && _unknownModelStatus == 400)
        return OpenAiWire::error(400, QStringLiteral("Model Not Exist"), QStringLiteral("invalid_request_error"),
                                 QJsonValue::Null);
    if (!_models.contains(model)) return OpenAiWire::modelNotFound(model);
    OpenAiWire::Stream stream;
    stream.model = model;
    if (!body.value(QLatin1String("stream")).toBool()) {
        // One character goes with the "length" finish and the single completion token below: "好的。"
        // is answered as "好". value(0) gives an empty string when there are no text pieces, where
        // at(0) would assert.
        const QJsonObject message{{"role", "assistant"}, {"content", _text.value(0).left(1)}};
        return FakeResponse::json(
            200,
            QJsonObject{
                {"id", stream.id},
                {"object", "chat.completion"},
                {"model", model},
                {"choices", QJsonArray{QJsonObject{{"index", 0}, {"message", message}, {"finish_reason", "length"}}}},
                {"usage", QJsonObject{{"prompt_tokens", 5}, {"completion_tokens", 1}, {"total_tokens", 6}}}});
    }
    QList<QByteArray> events;
    events << OpenAiWire::event(OpenAiWire::chunk(stream, {{"role", "assistant"}, {"content", ""}}, QJsonValue::Null));
    for (qsizetype i = 0; i < _thinking.size(); ++i) {
        QJsonObject delta;
        switch (_dialect) {
            case Dialect::ReasoningContent:
                // Content is an explicit null while thinking, and the text chunks below turn this
                // round, so a client must tell null from a string in both fields.
                delta = {{"content", QJsonValue::Null}, {"reasoning_content", _thinking.at(i)}};
                break;
            case Dialect::Reasoning:
                delta = {{"role", "assistant"}, {"content", ""}, {"reasoning", _thinking.at(i)}};
                break;
            case Dialect::ThinkTags: {
                QString text = _thinking.at(i);
                // The tags wrap the pieces as a whole: "a", "b" become "<think>a" and
                // "b</think>\n\n", while a single piece gets both tags. Without thinking pieces
                // the loop never runs and no tag is sent.
                if (i == 0) text.prepend(QStringLiteral("<think>"));
                if (i == _thinking.size() - 1) text.append(QStringLiteral("</think>\n\n"));
                delta = {{"content", text}};
                break;
            }
        }
        events << OpenAiWire::event(OpenAiWire::chunk(stream, delta, QJsonValue::Null));
    }
    for (const QString &piece : _text) {
        const QJsonObject delta = _dialect == Dialect::ReasoningContent
                                      ? QJsonObject{{"content", piece}, {"reasoning_content", QJsonValue::Null}}
                                      : QJsonObject{{"content", piece}};
        events << OpenAiWire::event(OpenAiWire::chunk(stream, delta, QJsonValue::Null));
    }
    events << OpenAiWire::event(OpenAiWire::chunk(stream, {{"content", ""}}, QStringLiteral("stop")));
    // The usage follows the "stop" chunk, so a client that quits reading at the finish reason
    // misses it. The completion count is the number of UTF-16 units: thinking "想一想。" and text "答",
    // "案" give 4 + 2 = 6.
    events << OpenAiWire::event(
        OpenAiWire::usageChunk(stream, 12, int(_thinking.join(QString()).size() + _text.join(QString()).size())));
    events << OpenAiWire::event("[DONE]");
    FakeResponse response(200);
    response.contentType("text/event-stream").chunked();
    for (const QByteArray &e : events) response.piece(e, 5);
    return response;
}
