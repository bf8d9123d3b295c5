#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include "ai_chat/model/chat_entry.h"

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
inline qsizetype characterLength(const QString &text) { return characterLength(QStringView(text)); }
qsizetype characterLength(const ChatContext &context);
qsizetype jsonCharacterLength(const QJsonValue &value);

// characterLength of a text that grows by appends, kept in time proportional to each append:
// only the last grapheme cluster may join with the next piece, so only it is measured again.
class RunningCharacterLength {
public:
    void append(QStringView piece);
    qsizetype value() const { return _value; }
    void reset();

private:
    QString _openCluster = QStringLiteral("\"");  // escaped text of the last, still open cluster
    qsizetype _closedClusters = 0;                 // clusters before it
    qsizetype _value = 2;                          // the measure of ""
    QString _scratch;
};
