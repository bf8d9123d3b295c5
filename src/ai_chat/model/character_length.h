#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include "ai_chat/model/chat_entry.h"
#include "ai_chat/model/known_clusters.h"

// The one measure of every cost in the chat engine: a value written as compact JSON (keys in
// insertion order, non-ASCII raw, only the quote, the backslash and control characters escaped)
// and counted in user-perceived characters (extended grapheme clusters).

// Appends text as a JSON string literal: quotes included, escapes as described above.
void appendJsonString(QString &out, QStringView text);
// Appends text escaped but without the enclosing quotes.
void appendJsonEscaped(QString &out, QStringView text);
QString jsonString(QStringView text);

// Compact JSON of a context list: [{"role":"user","content":"..."},...].
QString compactJson(const ChatContext &context);
// Compact JSON of any JSON value (object keys in the object's own order).
QString compactJsonValue(const QJsonValue &value);

// Extended grapheme clusters of a text.
qsizetype graphemeCount(QStringView text);

qsizetype characterLength(QStringView text);  // the text as a JSON string
inline qsizetype characterLength(const QString &text) {
    return characterLength(QStringView(text));
}
qsizetype characterLength(const ChatContext &context);

// characterLength of a text that grows by appends, kept in time proportional to each append.
// While every character is of a kind KnownClusters knows (what answers are mostly made of), each
// appended character is counted as it comes. From the first other character on, only the text
// since the last safe boundary (a cluster start before a Latin letter, Han, kana or Hangul; in
// practice a few characters back) is measured again. A long run without any such character
// (pure emoji or digits) is then measured again whole on each append, and once an Indic, Thai,
// Lao, Tibetan, Myanmar or Khmer character has appeared the whole text is measured on each append,
// because Qt's boundaries in those scripts depend on the whole script run.
class RunningCharacterLength {
public:
    // whole: the text with the piece appended.
    void append(QStringView piece, QStringView whole);
    qsizetype value() const { return _value; }
    void reset();

private:
    // Counts piece character by character; at the first character of an unknown kind it hands
    // the rest to appendOpen.
    void appendKnown(QStringView piece, QStringView whole);
    void appendOpen(QStringView piece);
    // Clusters in text: counted directly where every character is of a known kind, else by Qt.
    qsizetype clusterCount(QStringView text);

    bool _tailored = false;  // a script Qt segments by whole runs has appeared
    // Counting as the characters come: the rules' state after the opening quote and the text so
    // far, the last anchor character's index in the text and the clusters before it.
    bool _known = true;
    KnownClusters::Segmenter _segmenter{KnownClusters::Kind::Other};
    qsizetype _anchorAt = -1;
    qsizetype _clustersBeforeAnchor = 0;
    // Measuring again: the escaped text measured again on the next append and the clusters before it.
    QString _open;
    qsizetype _closedClusters = 0;
    qsizetype _value = 2;               // the measure of ""
    unsigned char _attributes[1024]{};  // the boundary finder's work space for short open texts
};
