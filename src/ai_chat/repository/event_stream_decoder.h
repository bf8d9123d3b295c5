#pragma once

#include <QString>
#include <QStringView>

// The body handling shared by the completion clients. The body is read line by line and every
// decision is taken on a whole line (or on the unfinished last line once the body has ended), so
// what it yields never depends on how the network splits it. A "data:" line (one space after the
// colon or none), or a line that starts with "{", is a step; its text is choices[0].delta.content,
// read by DeltaStep (the full parser where the usual shape does not hold), or for a step of
// another shape what the "content" pattern finds. A step without text adds nothing.
// "data: [DONE]" ends the answer. The service reports an error by a step holding an "error"
// member, by the data of an "event: error" event or by an "error:" line, each decided when its
// line ends; an error body that is not an event stream (lines that are no steps) is decided when
// the body ends, once all of it is there.
class EventStreamDecoder {
public:
    struct Outcome {
        enum class Kind {
            Text,     // the chunk's text was appended (maybe nothing)
            Error,    // the service reported an error; the text read before it was appended
            Ignored,  // the request was already complete
        };
        Kind kind = Kind::Text;
        QString text;       // Error: the marker
        QString message;    // Error: the service's own words, when it gave some
        bool done = false;  // "data: [DONE]" was read
    };

    // How a step's text is read: by DeltaStep's scan with the full parser behind it, or by the full
    // parser alone (the reference the scan is compared with).
    enum class Reading { Scan, FullParser };

    explicit EventStreamDecoder(Reading reading = Reading::Scan) : _reading(reading) {}

    // Where the thinking of a reasoning model goes (delta.reasoning_content or delta.reasoning);
    // dropped while none is set. The sink must outlive the calls that read into it.
    void setReasoningSink(QString *sink) { _reasoning = sink; }

    // One decoded chunk; its text is appended to out. completed: the request already has its
    // result, so nothing is read any more.
    Outcome onChunk(QStringView chunk, bool completed, QString &out);
    // The body ended: its unfinished last line is read as a whole line, then the lines that were
    // no steps are looked at for the service's error words.
    Outcome finish(QString &out);

    // Every match of "content"\s*:\s*"([^"]*)", first groups concatenated, escapes left as they are.
    static QString extractContent(QStringView data);

private:
    // Reads one whole line (without its line end); false when it reported an error (in outcome).
    bool readLine(QStringView line, QString &out, Outcome &outcome);
    // A step's JSON: its text, or the error it reports; false on an error.
    bool readStep(QStringView line, QStringView step, QString &out, Outcome &outcome);
    // The index after a usual line at start, its text appended; negative when it is not one.
    qsizetype readUsualLine(QStringView data, qsizetype start, QString &out) const;
    // Reads the complete lines of data from start; answers where the unfinished rest begins, or -1
    // after an error.
    qsizetype readLines(QStringView data, qsizetype start, QString &out, Outcome &outcome);
    void addOther(QStringView text);

    Reading _reading;
    QString *_reasoning = nullptr;
    QString _pending;          // the unfinished last line
    QString _other;            // recent lines that are not steps, where an error body shows
    bool _errorEvent = false;  // the event being read was named "error"
    // The last step read in full: its line up to the content's opening quote, and from the closing
    // quote to the end of the step.
    QString _stepHead;
    QString _stepTail;
};
