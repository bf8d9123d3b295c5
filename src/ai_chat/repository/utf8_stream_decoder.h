#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

// One stateful UTF-8 decoder per response body: a sequence split across two pieces decodes intact.
// Malformed input is an error rather than a replacement character.
class Utf8StreamDecoder : public QStringDecoder {
public:
    Utf8StreamDecoder() : QStringDecoder(QStringDecoder::Utf8) {}

    QString decode(const QByteArray &bytes) { return QStringDecoder::decode(bytes); }
    // The same into buffer, which is reused from read to read (no allocation once it is big
    // enough); the text is valid until buffer changes. A read of whole, well-formed sequences
    // after the first read is decoded directly; Qt's decoder takes the first read (where a byte
    // order mark is dropped), a read after one that ended inside a sequence, and anything
    // malformed, so the text and the error state are always the ones Qt gives.
    QStringView decode(QByteArrayView bytes, QString &buffer);
    bool malformed() const { return hasError(); }
    // After the read that made the input malformed: that read's text before its first malformed
    // sequence (a sequence the read before started included), which is all the body had right.
    const QString &textBeforeError() const { return _beforeError; }
    // Bytes of a started sequence still waiting for the rest: an error once the body has ended.
    bool unfinished() const { return state.remainingChars != 0; }

    static inline const QString kMalformedText = QStringLiteral("FormatException: Malformed UTF-8 data");
    static inline const QString kUnfinishedText = QStringLiteral("FormatException: Unfinished UTF-8 octet sequence");

private:
    void track(QByteArrayView bytes, bool wasUnfinished);

    QByteArray _carry;        // the started sequence at the end of the input so far
    QString _beforeError;     // see textBeforeError
    qsizetype _consumed = 0;  // bytes of the reads before the one in hand
    bool _started = false;    // Qt's decoder has seen a byte: no byte order mark is dropped any more
};
