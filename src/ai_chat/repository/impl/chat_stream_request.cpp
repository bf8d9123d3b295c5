/*
 * Turns the decoded chunks of one streamed answer into growing answer and thinking texts, a
 * running cost and a single final result. Each chunk goes through the event decoder into take(),
 * then appendReceived(), which splits off tagged thinking, updates the lengths and calls the
 * caller back. The network loop reports the status first, then chunks, then one kind of ending.
 * The endings meet in complete(), where the first result wins, so a late error cannot replace an
 * answer.
 */
#include "ai_chat/repository/impl/chat_stream_request.h"

#include <QLoggingCategory>
#include <algorithm>
#include <exception>

#include "ai_chat/model/model_refusal.h"
#include "ai_chat/repository/repository_log.h"

ChatStreamRequest::ChatStreamRequest(Toast toast, const ChatContext &messages, double fee, int usedToken, int maxTokens,
                                     PreCostCallback onPreCost, ChatProcessingCallback onChatProcessing)
    : _toast(toast),
      _fee(fee),
      _usedToken(usedToken),
      _maxTokens(maxTokens),
      _promptLength(characterLength(messages)),
      _onPreCost(std::move(onPreCost)),
      _onChatProcessing(std::move(onChatProcessing)) {}

// The answer is capped at _maxTokens before the fee applies, and the product is truncated. With a
// prompt of 100, an answer of 50, a maximum of 40 and a fee of 1.5, the cost is (100 + 40) * 1.5 =
// 210.
int ChatStreamRequest::costFor(qsizetype answerLength) const {
    // Charged thinking counts as answer text (one pair of quotes for both).
    if (_chargesReasoning && !_reasoning.isEmpty()) answerLength += _reasoningLength.value() - 2;
    const qsizetype answer = std::min<qsizetype>(_maxTokens, answerLength);
    return static_cast<int>(static_cast<double>(_promptLength + answer) * _fee);
}

int ChatStreamRequest::costTokens(const QString &answerText) const {
    // The received text has its length kept piece by piece, so it need not be measured again;
    // other text, such as a marker, is measured in full.
    if (answerText == _content.view()) return runningCost();
    return costFor(characterLength(answerText));
}

int ChatStreamRequest::runningCost() const {
    return costFor(_contentLength.value());
}

void ChatStreamRequest::complete(const QString &text) {
    if (!_result) _result = text;
}

void ChatStreamRequest::onStatus(int status) {
    _status = status;
}

void ChatStreamRequest::onDataReceive(QStringView chunk) {
    if (holdsRefusal()) {
        _refusalBody += chunk;
        return;
    }
    // Both buffers are emptied first because take() judges by them whether this chunk brought
    // anything.
    _received.resize(0);
    _receivedReasoning.resize(0);
    _decoder.setReasoningSink(&_receivedReasoning);
    take(_decoder.onChunk(chunk, completed(), _received));
}

qint64 ChatStreamRequest::reasoningMs() const {
    // Once answer text has come the stored time is final; until then the clock is read live, at
    // least 1, since 0 means no thinking.
    if (_reasoningMs > 0 || !_reasoningClock.isValid()) return _reasoningMs;
    return std::max<qint64>(1, _reasoningClock.elapsed());
}

void ChatStreamRequest::take(const EventStreamDecoder::Outcome &outcome) {
    if (outcome.kind == EventStreamDecoder::Outcome::Kind::Ignored) return;
    if (outcome.done) qCDebug(lcChatStream) << "onDataReceive: [DONE]";
    // The text read before a reported error is part of the answer, as it would be in a chunk of its own.
    const bool none = _received.isEmpty() && _receivedReasoning.isEmpty();
    // A closing event without text adds nothing, so it causes no extra progress call.
    if (outcome.kind == EventStreamDecoder::Outcome::Kind::Text && outcome.done && none) return;
    if (outcome.kind == EventStreamDecoder::Outcome::Kind::Text || !none) appendReceived();
    if (outcome.kind != EventStreamDecoder::Outcome::Kind::Error) return;
    // Tested after appendReceived(), so text from the same chunk as the error counts. Thinking
    // alone does not: the error then becomes the result.
    if (_content.isEmpty()) {
        complete(outcome.text);
        return;
    }
    // An error of the service after some text ends the answer as a broken connection does: the text
    // that arrived stays the answer and is charged, the service's notice is shown beside it.
    qCDebug(lcChatStream).noquote() << "service error after text:" << outcome.message;
    _toast.error(outcome.message.isEmpty() ? kServiceErrorToast + QStringLiteral("！")
                                           : kServiceErrorToast + QStringLiteral("：") + outcome.message);
    complete(OpenAiMarkers::cancel);
}

// Exceptions from the callbacks are logged here and do not reach the network loop; the text
// appended before the throw stays.
void ChatStreamRequest::appendReceived(bool split) {
    try {
        QStringView answer = _received;
        if (split && !_think.passing()) {
            _splitAnswer.resize(0);
            // Tagged thinking is added to what the decoder already put in _receivedReasoning, so
            // both sources share one path below.
            _think.feed(_received, _splitAnswer, _receivedReasoning);
            answer = _splitAnswer;
        }
        if (!_receivedReasoning.isEmpty()) {
            if (!_reasoningClock.isValid()) _reasoningClock.start();
            _reasoning.append(_receivedReasoning);
            _reasoningLength.append(_receivedReasoning, _reasoning.view());
        }
        if (!answer.isEmpty() && _reasoningClock.isValid() && _reasoningMs == 0)
            _reasoningMs = std::max<qint64>(1, _reasoningClock.elapsed());
        _content.append(answer);
        _contentLength.append(answer, _content.view());
        const bool charged = !_content.isEmpty() || (_chargesReasoning && !_reasoning.isEmpty());
        // The prepayment is asked for once, at the first text that costs something. The flag is
        // set before the call, so a throwing callback is not called again.
        if (charged && !_firstDataCame) {
            _firstDataCame = true;
            if (_onPreCost) _onPreCost(_usedToken, false);
        }
        if (_onChatProcessing) {
            _onChatProcessing(ChatProgress{runningCost(), _content, _reasoning, _reasoningMs});
        }
    } catch (const std::exception &e) {
        qCWarning(lcChatStream) << "onDataReceive failed:" << e.what();
    } catch (...) {
        qCWarning(lcChatStream) << "onDataReceive failed";
    }
}

void ChatStreamRequest::onStreamError(const QString &error) {
    if (completed()) return;
    if (error == kClosedWhileReceiving) {
        // A reason left by onSilence() takes precedence; without one the close was a user stop.
        if (!_stopReason.isEmpty()) {
            if (_stopReason == OpenAiMarkers::cancel) _toast.error(kUnstableToast);
            complete(_stopReason);
        } else {
            complete(OpenAiMarkers::cancel);
        }
        return;
    }
    complete(QStringLiteral("::") + error + QStringLiteral("::"));
}

void ChatStreamRequest::onBodyEnd() {
    if (completed()) return;
    if (holdsRefusal()) {
        const QByteArray body = _refusalBody.toUtf8();
        const bool gone =
            ModelRefusal::isModelNotFound(404, body) || (_status == 400 && ModelRefusal::namesMissingModel(body));
        // Clearing the status ends the holding, so the replay below is decoded instead of being
        // appended to _refusalBody again.
        _status = 0;
        if (gone) {
            complete(OpenAiMarkers::modelNotFound);
            return;
        }
        onDataReceive(_refusalBody);  // any other 404 reads as before
    }
    _received.resize(0);
    _receivedReasoning.resize(0);
    _decoder.setReasoningSink(&_receivedReasoning);
    take(_decoder.finish(_received));
    // The splitter may still hold text that could have become a tag; it is flushed with split off
    // so it is not fed back in.
    if (!completed() && !_think.passing()) {
        _received.resize(0);
        _receivedReasoning.resize(0);
        _think.finish(_received, _receivedReasoning);
        if (!_received.isEmpty() || !_receivedReasoning.isEmpty()) appendReceived(false);
    }
    complete(_content.toString());
}

void ChatStreamRequest::onConnectionLost(const QString &error) {
    if (completed()) return;
    // The text that arrived stays the answer; the broken connection is told beside it.
    if (!_content.isEmpty()) {
        qCDebug(lcChatStream).noquote() << "connection lost after text:" << error;
        _toast.error(kUnstableToast);
        complete(OpenAiMarkers::cancel);
        return;
    }
    onStreamError(error);
}

void ChatStreamRequest::onSilence() {
    // Only the reason is set here; the result follows when the aborted reply reaches
    // onStreamError().
    _stopReason = _content.isEmpty() ? OpenAiMarkers::connectTimeout : OpenAiMarkers::cancel;
}
