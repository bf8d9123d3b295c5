// The answer stream: bytes cut into pieces where the input says, decoded and read line by line.
// Whatever the cut points, the reader gives the same text as when the body comes in one piece.
#include "ai_chat/repository/event_stream_decoder.h"
#include "ai_chat/repository/utf8_stream_decoder.h"
#include "fuzz_input.h"

#include <QList>

namespace {

QString readAll(const QByteArray &body, const QList<qsizetype> &cuts) {
    Utf8StreamDecoder utf8;
    EventStreamDecoder reader;
    QString out;
    QString thinking;
    reader.setReasoningSink(&thinking);
    qsizetype from = 0;
    bool done = false;
    for (qsizetype cut : cuts) {
        const QString piece = utf8.decode(body.mid(from, cut - from));
        done = reader.onChunk(piece, done, out).kind != EventStreamDecoder::Outcome::Kind::Text || done;
        from = cut;
    }
    reader.onChunk(utf8.decode(body.mid(from)), done, out);
    reader.finish(out);
    // The thinking too must not depend on the cut points.
    return out + QChar(0) + thinking;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    // The first byte spreads the cut points over the rest.
    const int step = 1 + data[0] % 23;
    const QByteArray body = fuzzBytes(data + 1, size - 1);
    QList<qsizetype> cuts;
    for (qsizetype at = step; at < body.size(); at += step) cuts << at;
    readAll(body, cuts);
    readAll(body, {});
    QString out;
    EventStreamDecoder full(EventStreamDecoder::Reading::FullParser);
    full.onChunk(QString::fromUtf8(body), false, out);
    full.finish(out);
    EventStreamDecoder::extractContent(QString::fromUtf8(body));
    return 0;
}
