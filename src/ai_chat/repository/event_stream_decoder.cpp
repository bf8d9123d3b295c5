#include "ai_chat/repository/event_stream_decoder.h"

#include <QRegularExpression>
#include <cstring>

#include "ai_chat/model/open_ai_answer.h"
#include "ai_chat/repository/delta_step.h"

namespace {

const QStringView kData = u"data: ";

bool sameText(QStringView a, QStringView b) {
    return a.size() == b.size() && std::memcmp(a.utf16(), b.utf16(), size_t(a.size()) * sizeof(char16_t)) == 0;
}
const QStringView kDone = u"[DONE]";
constexpr qsizetype kOtherLimit = 64 * 1024;  // error bodies are short; older text is dropped

bool hasKeyError(QStringView text) {
    return text.contains(u"invalid_api_key") || text.contains(u"billing_not_active") ||
           text.contains(u"invalid_request_error") || text.contains(u"insufficient_quota");
}

// The step of a line, without its "data: " prefix; empty when the line is no step.
QStringView stepOf(QStringView line) {
    if (line.startsWith(kData)) return line.mid(kData.size());
    if (line.startsWith(u'{')) return line;
    return {};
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
    ++_otherLines;
}

QString EventStreamDecoder::errorMarker(QStringView unfinished) const {
    if (hasKeyError(_other) || hasKeyError(unfinished)) {
        const bool context =
            _other.contains(u"context_length_exceeded") || unfinished.contains(u"context_length_exceeded");
        return context ? OpenAiMarkers::contextFull : OpenAiMarkers::invalidApiKey;
    }
    if (_other.contains(u"\"error\": {") || unfinished.contains(u"\"error\": {")) return OpenAiMarkers::invalidApiKey;
    return {};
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

void EventStreamDecoder::readLine(QStringView line, QString &out, Outcome &outcome) {
    if (line.endsWith(u'\r')) line.chop(1);
    const QStringView step = stepOf(line);
    if (step.isEmpty()) {
        addOther(line);
        return;
    }
    if (step.startsWith(kDone)) {
        outcome.done = true;
        return;
    }
    if (!step.startsWith(u'{')) {
        addOther(step);
        return;
    }
    if (_reading == Reading::Scan) {
        const DeltaStep::Scan scan = DeltaStep::scan(step, out);
        if (scan.kind == DeltaStep::Scan::Kind::Text) {
            _stepHead = kData.toString();
            _stepHead += step.first(scan.contentBegin + 1);
            _stepTail = step.sliced(scan.contentEnd - 1).toString();
            return;
        }
    }
    if (const std::optional<QString> text = DeltaStep::parse(step)) {
        out += *text;
        return;
    }
    // A step of another shape: its text as the pattern finds it; the server's errors show here.
    addOther(step);
    out += extractContent(step);
}

EventStreamDecoder::Outcome EventStreamDecoder::onChunk(QStringView chunk, bool completed, QString &out) {
    if (completed) return {Outcome::Kind::Ignored, {}, false};
    Outcome outcome;
    const qsizetype otherBefore = _otherLines;
    const qsizetype outBefore = out.size();

    // Lines end with "\n" ("\r\n" too); what follows the last one waits for the next chunk.
    const bool carried = !_pending.isEmpty();
    if (carried) _pending += chunk;
    const QStringView data = carried ? QStringView(_pending) : chunk;
    qsizetype start = 0;
    while (start < data.size()) {
        if (data[start] == u'\n') {  // the blank line between events
            ++start;
            continue;
        }
        const qsizetype before = out.size();
        const qsizetype usual = _reading == Reading::Scan ? readUsualLine(data, start, out) : -1;
        if (usual >= 0) {
            start = usual;
            continue;
        }
        out.truncate(before);
        const qsizetype end = data.indexOf(u'\n', start);
        if (end < 0) break;
        readLine(data.sliced(start, end - start), out, outcome);
        start = end + 1;
    }
    const QStringView unfinished = data.mid(start);

    // An unfinished step is answer text once it has reached its delta's content.
    bool checkUnfinished = !unfinished.isEmpty();
    if (checkUnfinished) {
        QStringView step = stepOf(unfinished);
        if (step.startsWith(u'{')) {
            QString scratch;
            checkUnfinished = !DeltaStep::scan(step, scratch).inContent;
        }
    }
    if (_otherLines != otherBefore || checkUnfinished) {
        const QString marker = errorMarker(checkUnfinished ? unfinished : QStringView());
        if (!marker.isEmpty()) {
            out.truncate(outBefore);
            _pending.clear();
            return {Outcome::Kind::Error, marker, outcome.done};
        }
    }

    if (carried) {
        _pending.remove(0, start);
    } else {
        _pending = unfinished.toString();
    }
    return outcome;
}

EventStreamDecoder::Outcome EventStreamDecoder::finish(QString &out) {
    Outcome outcome;
    if (_pending.isEmpty()) return outcome;
    const QString line = std::exchange(_pending, QString());
    const qsizetype outBefore = out.size();
    const qsizetype otherBefore = _otherLines;
    readLine(line, out, outcome);
    if (_otherLines != otherBefore) {
        const QString marker = errorMarker({});
        if (!marker.isEmpty()) {
            out.truncate(outBefore);
            return {Outcome::Kind::Error, marker, outcome.done};
        }
    }
    return outcome;
}
