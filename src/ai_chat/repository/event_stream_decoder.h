#pragma once

#include <QString>
#include <QStringView>

// The body handling shared by the completion clients. The body is read line by line, so what it
// yields does not depend on how the network splits it: a line is taken once it has ended (the
// unfinished last line waits for the next chunk, or for the end of the body). A "data: " line,
// or a line that starts with "{", is a step; its text is choices[0].delta.content, read by
// DeltaStep (the full parser where the usual shape does not hold), or for a step of another shape
// what the "content" pattern finds. "data: [DONE]" ends the answer. The server's error texts count
// only outside the text of the answer: in lines that are not delta steps, and in an unfinished
// line that has not reached its delta text.
class EventStreamDecoder {
public:
    struct Outcome {
        enum class Kind {
            Text,     // the chunk's text was appended (maybe nothing)
            Error,    // complete the request with the marker in text
            Ignored,  // the request was already complete
        };
        Kind kind = Kind::Text;
        QString text;       // Error: the marker
        bool done = false;  // "data: [DONE]" was read
    };

    // How a step's text is read: by DeltaStep's scan with the full parser behind it, or by the full
    // parser alone (the reference the scan is compared with).
    enum class Reading { Scan, FullParser };

    explicit EventStreamDecoder(Reading reading = Reading::Scan) : _reading(reading) {}

    // One decoded chunk; its text is appended to out. completed: the request already has its
    // result, so nothing is read any more.
    Outcome onChunk(QStringView chunk, bool completed, QString &out);
    // The body ended: its unfinished last line is read as a whole line.
    Outcome finish(QString &out);

    // Every match of "content"\s*:\s*"([^"]*)", first groups concatenated, escapes left as they are.
    static QString extractContent(QStringView data);

private:
    void readLine(QStringView line, QString &out, Outcome &outcome);
    // The index after a usual line at start, its text appended; negative when it is not one.
    qsizetype readUsualLine(QStringView data, qsizetype start, QString &out) const;
    void addOther(QStringView text);
    // The marker for the server's error texts seen so far (and in an unfinished line), or "".
    QString errorMarker(QStringView unfinished) const;

    Reading _reading;
    QString _pending;  // the unfinished last line
    QString _other;    // recent lines that are not delta steps, where the server's errors show
    qsizetype _otherLines = 0;
    // The last step read in full: its line up to the content's opening quote, and from the closing
    // quote to the end of the step.
    QString _stepHead;
    QString _stepTail;
};
