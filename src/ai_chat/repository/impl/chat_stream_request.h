#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "ai_chat/model/character_length.h"
#include "ai_chat/model/chat_entry.h"
#include "ai_chat/model/growing_text.h"
#include "ai_chat/model/open_ai_answer.h"
#include "ai_chat/repository/event_stream_decoder.h"
#include "app/toast/toast.h"

// Pre-check and prepayment hook: (usedToken, isTest) -> false refuses; nothing counts as true.
using PreCostCallback = std::function<std::optional<bool>(int usedToken, bool isTest)>;
// Progress after received text (at most once a frame while the connection reads): the running cost and the whole text
// so far, shared with the request rather than copied (showResult() makes the text a QString).
struct ChatProgress {
    int costTokens = 0;
    GrowingText text;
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

    // One decoded chunk of the body, and the caller told of the text so far.
    void onDataReceive(QStringView chunk) {
        receive(chunk);
        tell();
    }
    // One decoded chunk of the body, read into the answer; the caller is told by tell(), so the
    // reads of one frame cost one progress call.
    void receive(QStringView chunk);
    // Tells the caller of the text so far when some came since it was last told.
    void tell();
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
    // The same for the text received so far: counted when asked, over what came since the last
    // time.
    int runningCost() const;

    QString content() const { return _content.toString(); }

    static inline const QString kClosedWhileReceiving = QStringLiteral("Connection closed while receiving data");
    static inline const QString kUnstableToast = QStringLiteral("网络不稳定，连接中断！");
    static inline const QString kServiceErrorToast = QStringLiteral("服务器出错，回答中断");

private:
    // What the decoder made of a chunk: its outcome and how much text it added to the answer.
    struct Decoded {
        EventStreamDecoder::Outcome outcome;
        qsizetype added = 0;
    };
    // Runs the decoder with the answer's own buffer as its output.
    template <typename Decode>
    Decoded decodeInto(Decode decode) {
        const qsizetype before = _content.size();
        Decoded decoded{_content.appendWith(decode)};
        decoded.added = _content.size() - before;
        return decoded;
    }

    void complete(const QString &text);
    void take(const Decoded &decoded);
    // The chunk's text is in the answer: the caller is told next time, the prepayment made once.
    void appendReceived();
    // Runs a step of the caller's; what it throws is logged, never let out into the network loop.
    static void guarded(const std::function<void()> &step);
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
    mutable RunningCharacterLength _contentLength;  // of the first _counted characters
    mutable qsizetype _counted = 0;
    bool _untold = false;  // text came since the caller was last told
    EventStreamDecoder _decoder;
    QString _stopReason;
    bool _firstDataCame = false;
    std::optional<QString> _result;
};
