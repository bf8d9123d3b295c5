/*
 * Plays an OpenAI-style model service over HTTP, with texts from DemoModel in place of a model.
 * answer() is the entry: control routes come first, then failures queued through them, then chat,
 * completions and the model list. A queued entry is a JSON object used up by the first request for
 * its path; it either replaces the reply through injected() or, as a shape, alters a chat answer
 * that is otherwise built as usual. Streams are assembled as pieces with delays. _serial goes up
 * once for each generated answer, before its pieces are built, so they share one id.
 */
#include "openai_double.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

#include "demo_model.h"
#include "dev_stack.h"
#include "stack_log.h"
#include "support/openai_wire.h"

namespace {

// Entries beyond this number are dropped without an error; the count in the control reply shows
// how many are held.
constexpr int kMaxPending = 100;

QByteArray event(const QByteArray &data) {
    return OpenAiWire::event(data);
}

// The scheme is matched with its case and one space, 7 characters in all. Another scheme gives an
// empty string, which refusal() treats like a missing key.
QString bearer(const RecordedRequest &r) {
    const QByteArray auth = r.header("Authorization");
    return auth.startsWith("Bearer ") ? QString::fromUtf8(auth.mid(7)).trimmed() : QString();
}

// A key as the error message shows it: the first and the last characters only.
QString masked(const QString &key) {
    // Up to 8 characters nothing is shown, as 3 at each end would give nearly all of it away.
    // sk-abcdef123 becomes sk-***123.
    return key.size() <= 8 ? QStringLiteral("***") : key.left(3) + QStringLiteral("***") + key.right(3);
}

}  // namespace

// A key is good if it is in the demo list of the options or has a record in the store, so keys
// added to or removed from the store count from the next request on. The early return keeps an
// empty entry in the demo list from matching.
bool OpenAiDouble::isValidKey(const QString &key) const {
    if (key.isEmpty()) return false;
    return _stack->options().demoKeys.contains(key) || _stack->store().contains(QStringLiteral("modelKeys"), key);
}

FakeResponse OpenAiDouble::apiError(int status, const QString &message, const QString &type, const QJsonValue &code) {
    return OpenAiWire::error(status, message, type, code);
}

// Only reads _serial, so the caller has to raise it first. With _serial at 4 the id is
// chatcmpl-devstack4, and the time is in whole seconds.
OpenAiWire::Stream OpenAiDouble::stream(const QString &model) const {
    return {QStringLiteral("chatcmpl-devstack%1").arg(_serial), _stack->nowMs() / 1000, model};
}

QByteArray OpenAiDouble::chunk(const QString &model, const QJsonObject &delta, const QJsonValue &finishReason) const {
    return OpenAiWire::chunk(stream(model), delta, finishReason);
}

FakeResponse OpenAiDouble::answer(const RecordedRequest &r) {
    if (r.path.startsWith(QLatin1String("/__devstack/"))) return control(r);
    // Injected failures apply before anything else, so a test sees exactly what it asked for.
    for (int i = 0; i < _pending.size(); ++i) {
        // An entry without a path is meant for chat. Entries for other paths stay queued in their
        // order, so a failure set for /v1/models waits until that route is called.
        if (_pending[i].value(QLatin1String("path")).toString(QStringLiteral("/v1/chat/completions")) != r.path)
            continue;
        // Taking the entry out makes it work once. The index is not used again, since both
        // branches return.
        const QJsonObject failure = _pending.takeAt(i);
        // A shape goes through chat() with its key, model and message checks. Other entries skip
        // those checks, so an injected failure answers even a request without a key.
        if (isShape(failure) && r.method == "POST" && r.path == QLatin1String("/v1/chat/completions"))
            return chat(r, failure);
        return injected(failure, r.json().value(QLatin1String("model")).toString(kModels.first()));
    }
    // The empty object is a shape that changes nothing.
    if (r.method == "POST" && r.path == QLatin1String("/v1/chat/completions")) return chat(r, {});
    if (r.method == "POST" && r.path == QLatin1String("/v1/completions")) return completions(r);
    if (r.method == "GET" && r.path == QLatin1String("/v1/models"))
        return FakeResponse::json(200, OpenAiWire::modelList(offeredModels(), QStringLiteral("devstack")));
    return apiError(404, QStringLiteral("Unknown request URL: %1 %2").arg(QString::fromLatin1(r.method), r.path),
                    QStringLiteral("invalid_request_error"), QJsonValue::Null);
}

// Control routes ask for no key. The health route answers whatever the method; the others need the
// method named in their test and otherwise end in the 404 below.
FakeResponse OpenAiDouble::control(const RecordedRequest &r) {
    if (r.path == QLatin1String("/__devstack/health")) return FakeResponse::json(200, QJsonObject{{"ok", true}});
    if (r.method == "POST" && r.path == QLatin1String("/__devstack/next")) {
        // Items that are not objects are skipped. New entries go behind those still waiting, so
        // several calls build one queue.
        const QJsonArray failures = r.json().value(QLatin1String("failures")).toArray();
        for (const QJsonValue &f : failures)
            if (f.isObject() && _pending.size() < kMaxPending) _pending.append(f.toObject());
        return FakeResponse::json(200, QJsonObject{{"pending", int(_pending.size())}});
    }
    if (r.method == "POST" && r.path == QLatin1String("/__devstack/clock")) {
        // Development only: moves the stack's clock, e.g. across the day boundary of the coin refill.
        const double hours = r.json().value(QLatin1String("advanceHours")).toDouble(0);
        // The limit of 8784 hours holds for one step, not for the sum of steps. A missing
        // advanceHours counts as 0. The reply's offsetHours is read back from the stack: 5400000
        // ms is reported as 1.5.
        if (!std::isfinite(hours) || std::abs(hours) > 24.0 * 366)
            return FakeResponse::json(400, QJsonObject{{"error", "advanceHours must be within one year"}});
        _stack->advanceClock(qint64(hours * 3600 * 1000));
        return FakeResponse::json(200, QJsonObject{{"offsetHours", double(_stack->clockOffsetMs()) / 3600000.0},
                                                   {"now", _stack->now().toString(Qt::ISODateWithMs)}});
    }
    if (r.method == "DELETE" && r.path == QLatin1String("/__devstack/next")) {
        _pending.clear();
        return FakeResponse::json(200, QJsonObject{{"pending", 0}});
    }
    return FakeResponse::json(404, QJsonObject{{"error", "unknown control route"}});
}

// Builds the whole reply from the entry, in order of precedence: a non-zero status gives a
// complete HTTP error, emptyBody a 200 without content, and anything else a stream that can pause,
// break off or end without text.
FakeResponse OpenAiDouble::injected(const QJsonObject &f, const QString &model) {
    ++_serial;
    const int status = f.value(QLatin1String("status")).toInt(0);
    if (status != 0) {
        // A body in the entry beats the built-in replies: an object goes out as JSON, a string as
        // text under contentType, which is text/html unless given. Only without either does the
        // status pick a ready-made answer.
        const QJsonValue body = f.value(QLatin1String("body"));
        if (body.isObject()) return FakeResponse::json(status, body.toObject());
        if (body.isString())
            return FakeResponse::text(
                status, body.toString().toUtf8(),
                f.value(QLatin1String("contentType")).toString(QStringLiteral("text/html")).toUtf8());
        switch (status) {
            case 401:
                return apiError(
                    401,
                    QStringLiteral("Incorrect API key provided: sk-***. You can find your API key in your account."),
                    QStringLiteral("invalid_request_error"), QStringLiteral("invalid_api_key"));
            case 429:
                return apiError(429, QStringLiteral("Rate limit reached for requests. Please try again in 6s."),
                                QStringLiteral("requests"), QStringLiteral("rate_limit_exceeded"));
            case 504:
                // A gateway in front of the model service answers with its own HTML page.
                return FakeResponse::text(
                    504,
                    "<html>\r\n<head><title>504 Gateway Time-out</title></head>\r\n<body>\r\n"
                    "<center><h1>504 Gateway Time-out</h1></center>\r\n<hr><center>nginx</center>\r\n"
                    "</body>\r\n</html>\r\n",
                    "text/html");
            default:
                return apiError(status, QStringLiteral("The server had an error while processing your request."),
                                QStringLiteral("server_error"), QJsonValue::Null);
        }
    }
    if (f.value(QLatin1String("emptyBody")).toBool()) return FakeResponse::text(200, QByteArray(), "text/event-stream");

    FakeResponse out(200);
    out.contentType("text/event-stream; charset=utf-8").header("Cache-Control", "no-cache").chunked();
    // The opening chunk carries the role and no text, as in chat(), so a client sees a normal
    // start before the fault.
    out.piece(event(chunk(model, QJsonObject{{"role", "assistant"}, {"content", ""}}, QJsonValue::Null)));
    const QString afterText = f.value(QLatin1String("afterText")).toString();
    // Held between 0 and 600000 ms, which is ten minutes.
    const int silenceMs = std::clamp(f.value(QLatin1String("silenceMs")).toInt(0), 0, 600000);
    if (!afterText.isEmpty()) out.piece(event(chunk(model, QJsonObject{{"content", afterText}}, QJsonValue::Null)));
    // The limit is the sum of the pieces so far, and the piece added after it never has to arrive:
    // it leaves the body unfinished when the limit is reached, so the stream breaks off without a
    // finish reason or [DONE]. silenceMs has no effect on this path.
    if (f.value(QLatin1String("drop")).toBool()) {
        qint64 sent = 0;
        for (const auto &p : out.bodyPieces()) sent += p.bytes.size();
        // Chunked framing: the sizes and separators count too; dropping right after the text is enough.
        out.closeAfterBodyBytes(sent);
        out.piece("data: {\"never\": true}\n\n");
        return out;
    }
    const bool empty = f.value(QLatin1String("empty")).toBool();
    // Without afterText and empty, the silence comes before the first piece of a short answer and
    // the later ones follow at the normal pace. Otherwise it comes before the finish chunk:
    // afterText "Hi" with silenceMs 5000 sends Hi, waits five seconds, then sends stop and [DONE].
    if (afterText.isEmpty() && !empty) {
        int delay = silenceMs;
        for (const QString &p : DemoModel::pieces(QStringLiteral("终于等到了回答。"))) {
            out.piece(event(chunk(model, QJsonObject{{"content", p}}, QJsonValue::Null)), delay);
            delay = _stack->options().paceMs;
        }
        out.piece(event(chunk(model, QJsonObject{}, QStringLiteral("stop"))));
    } else {
        out.piece(event(chunk(model, QJsonObject{}, QStringLiteral("stop"))), silenceMs);
    }
    out.piece(event("[DONE]"));
    return out;
}

// Looks for the member, not its value, so {"usage": false} is a shape as well and leads to a
// normal answer.
bool OpenAiDouble::isShape(const QJsonObject &entry) {
    for (const char *key : {"usage", "keepAlive", "crlf", "error"})
        if (entry.contains(QLatin1String(key))) return true;
    return false;
}

// Holds the checks that chat() and completions() share; nullopt means go on. The key comes before
// the model, so a wrong key gets 401 even when the model is unknown too.
std::optional<FakeResponse> OpenAiDouble::refusal(const RecordedRequest &r) const {
    const QString key = bearer(r);
    if (key.isEmpty())
        return apiError(401, QStringLiteral("You didn't provide an API key."), QStringLiteral("invalid_request_error"),
                        QJsonValue::Null);
    if (!isValidKey(key))
        return apiError(401, QStringLiteral("Incorrect API key provided: %1.").arg(masked(key)),
                        QStringLiteral("invalid_request_error"), QStringLiteral("invalid_api_key"));
    // The service refuses a model it does not list; a local server that serves one model would not.
    const QString model = r.json().value(QLatin1String("model")).toString();
    if (!offeredModels().contains(model)) return OpenAiWire::modelNotFound(model);
    return std::nullopt;
}

FakeResponse OpenAiDouble::chat(const RecordedRequest &r, const QJsonObject &shape) {
    if (const std::optional<FakeResponse> refused = refusal(r)) return *refused;
    QJsonParseError parseError{};
    const QJsonObject body = QJsonDocument::fromJson(r.body, &parseError).object();
    const QJsonArray messages = body.value(QLatin1String("messages")).toArray();
    // Broken JSON, a missing list and an empty list get the same 400. This comes before _serial is
    // raised, so refused requests use up no number.
    if (parseError.error != QJsonParseError::NoError || messages.isEmpty())
        return apiError(400, QStringLiteral("'messages' is a required property"),
                        QStringLiteral("invalid_request_error"), QJsonValue::Null);
    ++_serial;
    const QString model = body.value(QLatin1String("model")).toString();
    QStringList parts = DemoModel::pieces(DemoModel::answer(messages));
    // Roughly one token per character: a small max_tokens cuts the answer and says so.
    const int maxTokens = body.value(QLatin1String("max_tokens")).toInt(0);
    QString finish = QStringLiteral("stop");
    // Each piece is counted as 3 tokens. With 8 pieces and max_tokens 10, 24 is over the limit, so
    // 10 / 3 = 3 pieces stay and the finish reason is length. A limit of 1 or 2 still leaves one
    // piece, and 0 or no limit leaves the answer whole.
    if (maxTokens > 0 && parts.size() * 3 > maxTokens) {
        parts = parts.mid(0, std::max(1, maxTokens / 3));
        finish = QStringLiteral("length");
    }
    // The usage numbers count characters, not real tokens. Content that is not a plain string,
    // such as a list of parts, adds 0. The completion side is counted after the cut above.
    int promptTokens = 0;
    for (const QJsonValue &m : messages)
        promptTokens += int(m.toObject().value(QLatin1String("content")).toString().size());
    const int completionTokens = int(parts.join(QString()).size());
    const int pace = _stack->options().paceMs;
    // A plain answer goes out in one go without pacing. The shape is read only further down, so it
    // has no effect here.
    if (!body.value(QLatin1String("stream")).toBool()) {
        const QJsonObject message{{"role", "assistant"}, {"content", parts.join(QString())}};
        return FakeResponse::json(
            200, QJsonObject{{"id", QStringLiteral("chatcmpl-devstack%1").arg(_serial)},
                             {"object", "chat.completion"},
                             {"created", _stack->nowMs() / 1000},
                             {"model", model},
                             {"choices",
                              QJsonArray{QJsonObject{{"index", 0}, {"message", message}, {"finish_reason", finish}}}},
                             {"usage", QJsonObject{{"prompt_tokens", promptTokens},
                                                   {"completion_tokens", completionTokens},
                                                   {"total_tokens", promptTokens + completionTokens}}}});
    }
    const QByteArray lineEnd = shape.value(QLatin1String("crlf")).toBool() ? "\r\n" : "\n";
    const bool keepAlive = shape.value(QLatin1String("keepAlive")).toBool();
    // With keepAlive a comment line goes ahead of the event and takes over the delay, and the
    // event follows with 0, so the overall pace does not change. Lines starting with a colon are
    // comments in an event stream, which a client has to skip.
    const auto send = [&](FakeResponse &out, const QByteArray &data, int delay) {
        if (keepAlive) out.piece(": keep-alive" + lineEnd + lineEnd, delay);
        out.piece(OpenAiWire::event(data, lineEnd), keepAlive ? 0 : delay);
    };
    FakeResponse out(200);
    out.contentType("text/event-stream; charset=utf-8").header("Cache-Control", "no-cache").chunked();
    send(out, chunk(model, QJsonObject{{"role", "assistant"}, {"content", ""}}, QJsonValue::Null), 0);
    // The thinking comes before the answer, in reasoning_content with content set to null, so a
    // client has to cope with chunks whose content is no string.
    if (model == kReasoningModel) {
        for (const QString &p : DemoModel::pieces(DemoModel::thinking(messages), 4))
            send(out,
                 chunk(model, QJsonObject{{"content", QJsonValue::Null}, {"reasoning_content", p}}, QJsonValue::Null),
                 pace);
    }
    const QJsonValue error = shape.value(QLatin1String("error"));
    // With an error only half of the text is sent, rounded down but at least one piece: 9 pieces
    // give 4. A missing member is undefined while a null one is not, so {"error": null} also
    // breaks the answer off.
    const qsizetype textSteps = error.isUndefined() ? parts.size() : std::max<qsizetype>(1, parts.size() / 2);
    for (qsizetype i = 0; i < textSteps; ++i)
        send(out, chunk(model, QJsonObject{{"content", parts.at(i)}}, QJsonValue::Null), pace);
    if (!error.isUndefined()) {
        // The service fails mid-answer: an error event, then the connection closes without [DONE].
        const QJsonObject e = error.toObject();
        const QString spelling = e.value(QLatin1String("spelling")).toString();
        // The members are optional: an error that is not an object, such as true, gives the
        // default message in the compact spelling.
        const QByteArray errorJson = OpenAiWire::errorBody(
            e.value(QLatin1String("message"))
                .toString(QStringLiteral("The server had an error while processing your "
                                         "request.")),
            QStringLiteral("server_error"), QJsonValue::Null,
            spelling == QLatin1String("spaced") ? OpenAiWire::Spelling::Spaced : OpenAiWire::Spelling::Compact);
        // This line ends with a single line break, so the data line after it belongs to the same
        // event. The pause goes before whichever of the two comes first.
        if (e.value(QLatin1String("event")).toBool()) out.piece("event: error" + lineEnd, pace);
        out.piece(OpenAiWire::event(errorJson.trimmed(), lineEnd), e.value(QLatin1String("event")).toBool() ? 0 : pace);
        return out;
    }
    send(out, chunk(model, QJsonObject{}, finish), pace);
    // Either the shape or the client's own stream_options asks for the usage chunk. It follows the
    // finish chunk and precedes [DONE], so a client that stops reading at the finish reason misses
    // it.
    const bool usage =
        shape.value(QLatin1String("usage")).toBool() ||
        body.value(QLatin1String("stream_options")).toObject().value(QLatin1String("include_usage")).toBool();
    if (usage) send(out, OpenAiWire::usageChunk(stream(model), promptTokens, completionTokens), 0);
    out.piece(OpenAiWire::event("[DONE]", lineEnd));
    return out;
}

// Ignores the prompt and returns a single newline, cut off by length, with fixed usage of 1 + 1 =
// 2 tokens. Key and model are still checked as in chat(), which makes this a cheap way to test
// both.
FakeResponse OpenAiDouble::completions(const RecordedRequest &r) {
    if (const std::optional<FakeResponse> refused = refusal(r)) return *refused;
    const QJsonObject body = r.json();
    const QJsonObject choice{{"text", "\n"}, {"index", 0}, {"logprobs", QJsonValue::Null}, {"finish_reason", "length"}};
    return FakeResponse::json(
        200, QJsonObject{{"id", QStringLiteral("cmpl-devstack%1").arg(++_serial)},
                         {"object", "text_completion"},
                         {"created", _stack->nowMs() / 1000},
                         {"model", body.value(QLatin1String("model")).toString()},
                         {"choices", QJsonArray{choice}},
                         {"usage", QJsonObject{{"prompt_tokens", 1}, {"completion_tokens", 1}, {"total_tokens", 2}}}});
}
