#include "ai_chat/repository/event_stream_decoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstring>
#include <utility>

#include "ai_chat/model/open_ai_answer.h"
#include "ai_chat/repository/delta_step.h"

namespace {

const QStringView kDataField = u"data:";
const QStringView kEventField = u"event:";
const QStringView kErrorField = u"error:";
const QStringView kDone = u"[DONE]";
constexpr qsizetype kOtherLimit = 64 * 1024;  // error bodies are short; older text is dropped
constexpr qsizetype kMessageLimit = 200;      // the service's words shown beside a kept answer

bool sameText(QStringView a, QStringView b) {
    return a.size() == b.size() && std::memcmp(a.utf16(), b.utf16(), size_t(a.size()) * sizeof(char16_t)) == 0;
}

bool hasKeyError(QStringView text) {
    return text.contains(u"invalid_api_key") || text.contains(u"billing_not_active") ||
           text.contains(u"invalid_request_error") || text.contains(u"insufficient_quota");
}

// An "error" member holding an object, however the JSON is spaced.
bool hasErrorObject(QStringView text) {
    static const QRegularExpression pattern(QStringLiteral("\"error\"\\s*:\\s*\\{"));
    return pattern.match(text).hasMatch();
}

// The marker of an error the service reported in words.
QString markerFor(QStringView words) {
    return hasKeyError(words) && words.contains(u"context_length_exceeded") ? OpenAiMarkers::contextFull
                                                                            : OpenAiMarkers::invalidApiKey;
}

// The service's message in an error object: error.message, an error that is a text, or a top-level
// message (the shapes of OpenAI, llama.cpp, Ollama and vLLM).
QString messageOf(const QJsonObject &json) {
    const QJsonValue error = json.value(QLatin1String("error"));
    if (error.isString()) return error.toString();
    const QJsonValue inner = error.toObject().value(QLatin1String("message"));
    if (inner.isString()) return inner.toString();
    return json.value(QLatin1String("message")).toString();
}

QString messageOf(QStringView text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.trimmed().toUtf8());
    return doc.isObject() ? messageOf(doc.object()) : QString();
}

bool isErrorReport(const QJsonObject &json) {
    const QJsonValue error = json.value(QLatin1String("error"));
    if (error.isObject() || (error.isString() && !error.toString().isEmpty())) return true;
    return json.value(QLatin1String("object")).toString() == QLatin1String("error");  // vLLM's flat shape
}

bool error(QStringView words, QString message, EventStreamDecoder::Outcome &outcome) {
    outcome.kind = EventStreamDecoder::Outcome::Kind::Error;
    outcome.text = markerFor(words);
    outcome.message = message.trimmed().left(kMessageLimit);
    return false;
}

// The value of a field line after its colon, without the one space that may follow it.
QStringView fieldValue(QStringView line, QStringView field) {
    QStringView value = line.mid(field.size());
    if (value.startsWith(u' ')) value = value.mid(1);
    return value;
}

}  // namespace

QString EventStreamDecoder::extractContent(QStringView data) {
    static const QRegularExpression pattern(QStringLiteral("\"content\"\\s*:\\s*\"([^\"]*)\""));
    QString out;
    auto it = pattern.globalMatch(data);
    while (it.hasNext()) out += it.next().captured(1);
    return out;
}

void EventStreamDecoder::addOther(QStringView text) {
    if (text.isEmpty()) return;
    if (_other.size() + text.size() > kOtherLimit)
        _other.remove(0, std::min(_other.size(), text.size() + kOtherLimit / 2));
    _other += text;
    _other += QLatin1Char('\n');
}

qsizetype EventStreamDecoder::readUsualLine(QStringView data, qsizetype start, QString &out) const {
    // The steps of one answer differ only in their text: a line that matches the last step read in
    // full around its content value is that value alone, read without looking for the line's end.
    const qsizetype head = _stepHead.size();
    const qsizetype tail = _stepTail.size();
    if (head == 0 || data.size() - start < head + tail + 1 || !sameText(data.sliced(start, head), _stepHead)) return -1;
    const qsizetype quoteEnd = DeltaStep::readString(data, start + head - 1, out);
    if (quoteEnd < 0) return -1;
    const qsizetype tailStart = quoteEnd - 1;
    const qsizetype end = tailStart + tail;
    if (end < data.size() && data[end] == u'\n' && sameText(data.sliced(tailStart, tail), _stepTail)) return end + 1;
    if (end + 1 < data.size() && data[end] == u'\r' && data[end + 1] == u'\n' &&
        sameText(data.sliced(tailStart, tail), _stepTail))
        return end + 2;
    return -1;  // the caller drops what was appended and reads the line in full
}

bool EventStreamDecoder::readStep(QStringView line, QStringView step, QString &out, Outcome &outcome) {
    if (_reading == Reading::Scan) {
        const DeltaStep::Scan scan = DeltaStep::scan(step, out);
        if (scan.kind == DeltaStep::Scan::Kind::Text) {
            const qsizetype prefix = line.size() - step.size();
            _stepHead = line.first(prefix + scan.contentBegin + 1).toString();
            _stepTail = step.sliced(scan.contentEnd - 1).toString();
            return true;
        }
    }
    if (const std::optional<QString> text = DeltaStep::parse(step, _reasoning)) {
        out += *text;
        return true;
    }
    // A step of another shape: its text as the pattern finds it. A step without text that reports
    // an error ends the answer; one that does not (usage, filter results, a role) adds nothing.
    const QString found = extractContent(step);
    if (!found.isEmpty()) {
        out += found;
        return true;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(step.toUtf8());
    if (doc.isObject()) {
        if (isErrorReport(doc.object()) || hasKeyError(step)) return error(step, messageOf(doc.object()), outcome);
        return true;
    }
    addOther(step);
    return true;
}

bool EventStreamDecoder::readLine(QStringView line, QString &out, Outcome &outcome) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.isEmpty()) {  // the blank line that ends an event
        _errorEvent = false;
        return true;
    }
    if (line.startsWith(u':')) return true;  // a comment (keep-alive)
    if (line.startsWith(kDataField)) {
        const QStringView data = fieldValue(line, kDataField);
        if (data.isEmpty()) return true;
        if (_errorEvent) return error(data, messageOf(data).isEmpty() ? data.toString() : messageOf(data), outcome);
        if (data.startsWith(kDone)) {
            outcome.done = true;
            return true;
        }
        if (data.startsWith(u'{')) return readStep(line, data, out, outcome);
        addOther(data);
        return true;
    }
    if (line.startsWith(kEventField)) {
        _errorEvent = fieldValue(line, kEventField).trimmed() == u"error";
        return true;
    }
    if (line.startsWith(kErrorField)) {  // llama.cpp writes a mid-stream error as an "error:" line
        const QStringView data = fieldValue(line, kErrorField);
        return error(data, messageOf(data).isEmpty() ? data.toString() : messageOf(data), outcome);
    }
    if (line.startsWith(u'{')) return readStep(line, line, out, outcome);
    addOther(line);
    return true;
}

qsizetype EventStreamDecoder::readLines(QStringView data, qsizetype start, QString &out, Outcome &outcome) {
    while (start < data.size()) {
        if (data[start] == u'\n') {  // the blank line between events
            _errorEvent = false;
            ++start;
            continue;
        }
        if (_reading == Reading::Scan && !_errorEvent) {
            const qsizetype before = out.size();
            const qsizetype usual = readUsualLine(data, start, out);
            if (usual >= 0) {
                start = usual;
                continue;
            }
            out.truncate(before);
        }
        const qsizetype end = data.indexOf(u'\n', start);
        if (end < 0) break;
        if (!readLine(data.sliced(start, end - start), out, outcome)) return -1;
        start = end + 1;
    }
    return start;
}

EventStreamDecoder::Outcome EventStreamDecoder::onChunk(QStringView chunk, bool completed, QString &out) {
    if (completed) return {Outcome::Kind::Ignored, {}, {}, false};
    Outcome outcome;
    QStringView data = chunk;
    if (!_pending.isEmpty()) {
        // Only the new piece is searched for the end of the unfinished line: a long line that
        // arrives in many pieces is read once.
        const qsizetype end = chunk.indexOf(u'\n');
        if (end < 0) {
            _pending += chunk;
            return outcome;
        }
        _pending += chunk.first(end);
        const QString line = std::exchange(_pending, QString());
        if (!readLine(line, out, outcome)) return outcome;
        data = chunk.sliced(end + 1);
    }
    const qsizetype rest = readLines(data, 0, out, outcome);
    if (rest >= 0) _pending = data.sliced(rest).toString();
    return outcome;
}

EventStreamDecoder::Outcome EventStreamDecoder::finish(QString &out) {
    Outcome outcome;
    if (!_pending.isEmpty()) {
        const QString line = std::exchange(_pending, QString());
        if (!readLine(line, out, outcome)) return outcome;
    }
    // An error body that is no event stream, whole now.
    if (hasKeyError(_other) || hasErrorObject(_other)) error(_other, messageOf(_other), outcome);
    return outcome;
}
