#pragma once

#include <QString>
#include <QStringView>

// The chunk handling shared by the completion clients: error texts of the server, the end marker,
// "data: " pieces with a pending fragment carried to the next chunk, and the regular-expression
// fallback for pieces that are not the usual JSON step.
class EventStreamDecoder {
public:
    struct Outcome {
        enum class Kind {
            Text,     // append text to the answer (may be empty)
            Error,    // complete the request with the marker in text
            Done,     // the chunk holds "data: [DONE]": nothing taken from it
            Ignored,  // the request was already complete
        };
        Kind kind = Kind::Text;
        QString text;
    };

    // One decoded chunk. completed: the request already has its result (only server errors are
    // reported then, and the caller drops them).
    Outcome onChunk(QStringView chunk, bool completed);

    const QString &pending() const { return _pending; }

    // Every match of "content"\s*:\s*"([^"]*)", first groups concatenated, escapes left as they are.
    static QString extractContent(QStringView data);

private:
    QString _pending;
    // Text of the pending piece already handed out by the fallback, so it is not added again when
    // the next chunk completes that piece.
    QString _pendingCredited;
};
