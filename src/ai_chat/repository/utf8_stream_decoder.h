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
    // enough); the text is valid until buffer changes.
    QStringView decode(QByteArrayView bytes, QString &buffer) {
        const qsizetype need = requiredSpace(bytes.size());
        if (buffer.size() < need) buffer.resize(need);
        const QChar *begin = buffer.data();
        const QChar *end = appendToBuffer(buffer.data(), bytes);
        return QStringView(begin, end - begin);
    }
    bool malformed() const { return hasError(); }
    // Bytes of a started sequence still waiting for the rest: an error once the body has ended.
    bool unfinished() const { return state.remainingChars != 0; }

    static inline const QString kMalformedText = QStringLiteral("FormatException: Malformed UTF-8 data");
    static inline const QString kUnfinishedText = QStringLiteral("FormatException: Unfinished UTF-8 octet sequence");
};
