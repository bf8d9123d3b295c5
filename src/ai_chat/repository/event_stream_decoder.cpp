#include "ai_chat/repository/event_stream_decoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "ai_chat/model/open_ai_answer.h"

namespace {

// choices[0].delta.content when it is a text.
std::optional<QString> stepText(QStringView piece) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(piece.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonArray choices = doc.object().value(QLatin1String("choices")).toArray();
    if (choices.isEmpty()) return std::nullopt;
    const QJsonValue content =
        choices.at(0).toObject().value(QLatin1String("delta")).toObject().value(QLatin1String("content"));
    if (!content.isString()) return std::nullopt;
    return content.toString();
}

QString withoutPrefix(const QString &text, const QString &prefix) {
    if (!prefix.isEmpty() && text.startsWith(prefix)) return text.mid(prefix.size());
    return text;
}

}  // namespace

QString EventStreamDecoder::extractContent(QStringView data) {
    static const QRegularExpression pattern(QStringLiteral("\"content\"\\s*:\\s*\"([^\"]*)\""));
    QString out;
    auto it = pattern.globalMatch(data);
    while (it.hasNext()) out += it.next().captured(1);
    return out;
}

EventStreamDecoder::Outcome EventStreamDecoder::onChunk(QStringView chunk, bool completed) {
    using Kind = Outcome::Kind;
    if (chunk.contains(u"invalid_api_key") || chunk.contains(u"billing_not_active") ||
        chunk.contains(u"invalid_request_error") || chunk.contains(u"insufficient_quota")) {
        return {Kind::Error, chunk.contains(u"context_length_exceeded") ? OpenAiMarkers::contextFull
                                                                         : OpenAiMarkers::invalidApiKey};
    }
    if (chunk.contains(u"data: [DONE]")) return {Kind::Done, {}};
    if (completed) return {Kind::Ignored, {}};

    const bool hadPending = !_pending.isEmpty();
    const QString credited = _pendingCredited;
    QString data = _pending;
    data += chunk;
    _pending.clear();
    _pendingCredited.clear();

    QString accumulator;
    bool failed = false;
    bool firstPiece = true;
    for (QStringView piece : QStringView(data).split(u"data: ")) {
        // Only the piece that begins the data can be the continuation of the pending fragment.
        const bool continuesPending = firstPiece && hadPending;
        firstPiece = false;
        if (piece.isEmpty() || !piece.startsWith(u'{')) continue;
        if (const auto text = stepText(piece)) {
            accumulator += continuesPending ? withoutPrefix(*text, credited) : *text;
            _pending.clear();
            _pendingCredited.clear();
        } else {
            if (data.contains(u"\"error\": {")) return {Kind::Error, OpenAiMarkers::invalidApiKey};
            _pending = piece.toString();
            failed = true;
        }
    }
    if (!failed || !accumulator.isEmpty()) return {Kind::Text, accumulator};

    // Nothing decoded: take what the pattern finds, minus what the pending fragment already gave.
    const QString found = extractContent(data);
    const QString added = hadPending ? withoutPrefix(found, credited) : found;
    _pendingCredited = extractContent(_pending);
    return {Kind::Text, added};
}
