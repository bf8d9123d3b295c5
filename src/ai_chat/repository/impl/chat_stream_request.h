#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "ai_chat/model/character_length.h"
#include "ai_chat/model/chat_entry.h"
#include "ai_chat/model/growing_text.h"
#include "ai_chat/model/open_ai_answer.h"
#include "ai_chat/repository/event_stream_decoder.h"
#include "ai_chat/repository/think_tag_splitter.h"

#include <QElapsedTimer>
#include "app/toast/toast.h"

// Pre-check and prepayment hook: (usedToken, isTest) -> false refuses; nothing counts as true.
using PreCostCallback = std::function<std::optional<bool>(int usedToken, bool isTest)>;
// Progress after every received piece: the running cost and the whole text so far, shared with
// the request rather than copied (showResult() makes the text a QString).
struct ChatProgress {
    int costTokens = 0;
    GrowingText text;
    GrowingText reasoning;   // the model's thinking so far, shared the same way
    qint64 reasoningMs = 0;  // from the first thinking to the first answer text; 0 while it thinks
    QString showResult() const { return text.toString(); }
    OpenAiAnswer answer() const {
        OpenAiAnswer a;
        a.costTokens = costTokens;
        a.showResult = showResult();
        return a;
    }
};
using ChatProcessingCallback = std::function<void(const ChatProgress &progress)>;

// The state of one streamed completion from the request on: the received text, the pending
// fragment, the stop reason and the one result (value or error) that counts. The network loop
// feeds it; it never touches the network itself.
class ChatStreamRequest {
public:
    // toast: where the unstable-network notice goes; messages: the list as sent; usedToken: its
    // measure × fee, truncated.
    ChatStreamRequest(Toast toast, const ChatContext &messages, double fee, int usedToken, int maxTokens,
                      PreCostCallback onPreCost, ChatProcessingCallback onChatProcessing);

    // One decoded chunk of the body.
    void onDataReceive(QStringView chunk);
    // A stream error, by its text form.
    void onStreamError(const QString &error);
    // The body ended: the result is the text received, unless a result is already there.
    void onBodyEnd();
    // The connection failed while receiving, or the body broke off inside a character or held a
    // malformed byte. After some text this ends like a stop (the text of the whole lines is kept and
    // charged, "::::||cancel::::||") with the unstable-network toast; before any text it is a stream
    // error.
    void onConnectionLost(const QString &error);
    // The inactivity timer fired; the caller then closes the connection.
    void onSilence();
    // The HTTP status of the answer, before its body. A 404 body is read whole first: a model the
    // service does not offer ends as OpenAiMarkers::modelNotFound, not as a key failure.
    void onStatus(int status);

    bool completed() const { return _result.has_value(); }
    // The final text: the value or the error text of the result ("" before completion).
    QString finalText() const { return _result.value_or(QString()); }

    // Token units of the request with answerText as the answer.
    int costTokens(const QString &answerText) const;
    // The same for the text received so far, kept incrementally.
    int runningCost() const;

    QString content() const { return _content.toString(); }
    // The model's thinking (reasoning_content, reasoning, or a leading <think> of the text).
    QString reasoning() const { return _reasoning.toString(); }
    // From the first thinking to the first answer text (to now while it still thinks); 0 without any.
    qint64 reasoningMs() const;
    // Whether the thinking counts towards the cost (the service's proxy under its remote switch).
    void setChargesReasoning(bool charges) { _chargesReasoning = charges; }
    // The request goes to the user's own service, where a 400 may also say the model is gone
    // (DeepSeek's "Model Not Exist"): such a body is read whole too.
    void setOwnService(bool own) { _ownService = own; }

    static inline const QString kClosedWhileReceiving = QStringLiteral("Connection closed while receiving data");
    static inline const QString kUnstableToast = QStringLiteral("网络不稳定，连接中断！");
    static inline const QString kServiceErrorToast = QStringLiteral("服务器出错，回答中断");

private:
    void complete(const QString &text);
    void take(const EventStreamDecoder::Outcome &outcome);
    // Adds the text of the chunk in hand to the answer (its thinking split off unless split is
    // false) and tells the caller.
    void appendReceived(bool split = true);
    int costFor(qsizetype answerLength) const;

    int _status = 0;
    QString _refusalBody;  // a 404 body, held until it ends
    Toast _toast;
    double _fee;
    int _usedToken;
    int _maxTokens;
    qsizetype _promptLength;
    PreCostCallback _onPreCost;
    ChatProcessingCallback _onChatProcessing;

    GrowingText _content;
    RunningCharacterLength _contentLength;
    EventStreamDecoder _decoder;
    QString _received;           // the text of the chunk in hand
    QString _receivedReasoning;  // its thinking
    QString _splitAnswer;        // the answer part of a piece the think tags cut
    ThinkTagSplitter _think;
    GrowingText _reasoning;
    RunningCharacterLength _reasoningLength;
    QElapsedTimer _reasoningClock;
    qint64 _reasoningMs = 0;
    bool _chargesReasoning = false;
    bool _ownService = false;
    bool holdsRefusal() const { return _status == 404 || (_ownService && _status == 400); }
    QString _stopReason;
    bool _firstDataCame = false;
    std::optional<QString> _result;
};
