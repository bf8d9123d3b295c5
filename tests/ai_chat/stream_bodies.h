#pragma once

// Streamed bodies for the tests of the body handling: steps written as ASCII-only encoders write
// them, a body of texts that any split must leave intact, and random cut positions.

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <algorithm>

#include "support/fake_openai.h"

// A step written the way ASCII-only encoders write it: every non-ASCII character as \uXXXX
// (surrogate pairs for emoji).
inline QByteArray asciiStep(const QString &text) {
    QByteArray out = "{\"choices\":[{\"delta\":{\"content\":\"";
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += '\\' + QByteArray(1, char(c.unicode()));
        else if (c == u'\n')
            out += "\\n";
        else if (c == u'\t')
            out += "\\t";
        else if (c.unicode() < 0x80)
            out += char(c.unicode());
        else
            out += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    }
    return out + "\"},\"index\":0}]}";
}

// Texts that any split must leave intact: quotes, backslashes, line breaks, escapes of every
// kind, CJK, emoji (a surrogate pair and a ZWJ sequence), the server's error words and the marker.
inline const QStringList kTrickyTexts{QStringLiteral("print(\"hi\")\n"),
                                      QStringLiteral("C:\\path\\"),
                                      QStringLiteral("中文，"),
                                      QStringLiteral("😀👨‍👩‍👧"),
                                      QStringLiteral("\t\u00e9\u4e2d"),
                                      QStringLiteral("invalid_api_key / context_length_exceeded"),
                                      QStringLiteral("\"error\": {"),
                                      QStringLiteral("data: [DONE] data: x"),
                                      QStringLiteral("尾")};

// The usual stream of those texts, some steps escaped to ASCII, ending with [DONE].
inline QByteArray trickyBody() {
    QByteArray body = FakeOpenAi::event(FakeOpenAi::roleStep());
    for (qsizetype i = 0; i < kTrickyTexts.size(); ++i)
        body += FakeOpenAi::event(i % 2 ? asciiStep(kTrickyTexts.at(i)) : FakeOpenAi::step(kTrickyTexts.at(i)));
    return body + FakeOpenAi::event(FakeOpenAi::stopStep()) + "data: [DONE]\n\n";
}

inline QList<qsizetype> randomCuts(QRandomGenerator &random, qsizetype size, int count) {
    QList<qsizetype> cuts;
    for (int i = 0; i < count; ++i) cuts.append(random.bounded(qint64(size) + 1));
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}
