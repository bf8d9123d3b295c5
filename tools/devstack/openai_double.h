#pragma once

#include <QJsonObject>
#include <QList>

#include <QStringList>
#include <optional>

#include "support/fake_http_server.h"
#include "support/openai_wire.h"

class DevStack;

// The OpenAI-style proxies: streamed chat completions by the demo model, the key test on
// "/v1/completions", the model list, and the control route that injects failures:
//   POST /__devstack/next  {"failures": [ {...}, ... ]}   each entry shapes one later request:
//     {"status": 429, "body": {...} | "text"}    an error answer (default bodies per status)
//     {"silenceMs": 3000}                         silence after the role step, then the answer
//     {"silenceMs": 3000, "afterText": "部分"}    that text, then silence, then the end
//     {"drop": true, "afterText": "部分"}         that text, then the connection is dropped
//     {"empty": true}                             a well-formed stream without any text
//     {"emptyBody": true}                         200 with an empty body
//   Shapes of a whole answer of the demo model (any of these keys, combined as given):
//     {"usage": true}                             the usage chunk ("choices": []) before [DONE]
//     {"keepAlive": true}                         ": keep-alive" comment lines between the events
//     {"crlf": true}                              CRLF line ends
//     {"error": {"message": "…", "spelling": "compact"|"spaced", "event": true}}
//                                                 half the answer, an error event (after an
//                                                 "event: error" line when asked), connection closed
//   "path" (default "/v1/chat/completions") picks the route an entry applies to.
// Model names outside kModels are refused with the service's 404 model_not_found, as the public
// service refuses retired ones; stream_options.include_usage adds the usage chunk.
//   POST /__devstack/clock {"advanceHours": N}   moves the stack's clock (the next day's refill).
//   GET /__devstack/health answers {"ok": true}.
class OpenAiDouble {
public:
    explicit OpenAiDouble(DevStack *stack) : _stack(stack) {}

    // What the public service still serves for the app's defaults (checked 2027-01-02 against its
    // published deprecation list): the chat models, and the one model of the legacy completions
    // endpoint that the key test uses.
    static inline const QStringList kModels{QStringLiteral("gpt-5.6-terra"), QStringLiteral("gpt-5.6-sol"),
                                            QStringLiteral("gpt-5.6-luna"), QStringLiteral("gpt-3.5-turbo-instruct")};
    // A reasoning model, as DeepSeek's: its thinking streams first in reasoning_content (content
    // null), then the answer. Listed by /v1/models beside kModels, so private mode with the stack's
    // address as one's own service can choose it.
    static inline const QString kReasoningModel = QStringLiteral("xingyu-reasoner");
    static QStringList offeredModels() { return kModels + QStringList{kReasoningModel}; }

    FakeResponse answer(const RecordedRequest &request);
    bool isValidKey(const QString &key) const;

private:
    FakeResponse chat(const RecordedRequest &request, const QJsonObject &shape);
    static bool isShape(const QJsonObject &entry);
    // 401 for a missing or unknown key, 404 for a model the service does not list.
    std::optional<FakeResponse> refusal(const RecordedRequest &request) const;
    OpenAiWire::Stream stream(const QString &model) const;
    FakeResponse completions(const RecordedRequest &request);
    FakeResponse control(const RecordedRequest &request);
    FakeResponse injected(const QJsonObject &failure, const QString &model);
    static FakeResponse apiError(int status, const QString &message, const QString &type, const QJsonValue &code);
    QByteArray chunk(const QString &model, const QJsonObject &delta, const QJsonValue &finishReason) const;

    DevStack *_stack;
    QList<QJsonObject> _pending;  // injected failures, applied in order
    int _serial = 0;
};
