#pragma once

#include <QJsonObject>
#include <QList>

#include "support/fake_http_server.h"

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
//   "path" (default "/v1/chat/completions") picks the route an entry applies to.
//   POST /__devstack/clock {"advanceHours": N}   moves the stack's clock (the next day's refill).
//   GET /__devstack/health answers {"ok": true}.
class OpenAiDouble {
public:
    explicit OpenAiDouble(DevStack *stack) : _stack(stack) {}

    FakeResponse answer(const RecordedRequest &request);
    bool isValidKey(const QString &key) const;

private:
    FakeResponse chat(const RecordedRequest &request);
    FakeResponse completions(const RecordedRequest &request);
    FakeResponse control(const RecordedRequest &request);
    FakeResponse injected(const QJsonObject &failure, const QString &model);
    static FakeResponse apiError(int status, const QString &message, const QString &type, const QJsonValue &code);
    QByteArray chunk(const QString &model, const QJsonObject &delta, const QJsonValue &finishReason) const;

    DevStack *_stack;
    QList<QJsonObject> _pending;  // injected failures, applied in order
    int _serial = 0;
};
