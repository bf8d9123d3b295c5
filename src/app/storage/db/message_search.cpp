#include "app/storage/db/message_search.h"

#include "app/storage/db/db_exec.h"

namespace {

const QString kColumns = QStringLiteral(
    "m.id, m.session_id, s.title, m.create_at, m.type, m.generate_id, m.content FROM %1 "
    "CROSS JOIN chat_session s ON s.id = m.session_id ");

// A saved session's page leaves out system messages without a sub-type; the working session's
// chat shows them.
const QString kShown = QStringLiteral("AND (m.type <> 2 OR m.sub_type <> 0 OR m.session_id = ?) ");

qint64 workingSessionId(const QSqlDatabase &db) {
    QSqlQuery q = db_exec::prepare(db, QStringLiteral("SELECT id FROM chat_session ORDER BY create_at DESC LIMIT 1"));
    db_exec::exec(q);
    return q.next() ? q.value(0).toLongLong() : -1;
}

}  // namespace

bool MessageSearch::usesIndex(const QString &text) {
    const QString trimmed = text.trimmed();
    qsizetype points = 0;
    for (qsizetype i = 0; i < trimmed.size() && points < 3; ++i) {
        if (!trimmed.at(i).isLowSurrogate()) ++points;
    }
    return points >= 3;
}

QString MessageSearch::phrase(const QString &text) {
    QString quoted = text.trimmed();
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString MessageSearch::likePattern(const QString &text) {
    QString escaped;
    for (const QChar c : text.trimmed()) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QList<MessageHit> MessageSearch::find(const QString &text, qint64 before, int limit) const {
    QList<MessageHit> hits;
    if (text.trimmed().isEmpty() || limit <= 0) return hits;
    const qint64 working = workingSessionId(_db);
    const bool indexed = usesIndex(text);
    // The index hands its rows out newest first and stops at the limit; the short form walks
    // chat_message backwards by id and stops as soon as the page is full.
    const QString sql = indexed
                            ? QStringLiteral("SELECT ") +
                                  kColumns.arg(QStringLiteral("chat_message_fts CROSS JOIN chat_message m ON m.id = "
                                                              "chat_message_fts.rowid")) +
                                  QStringLiteral("WHERE chat_message_fts MATCH ? AND chat_message_fts.rowid < ? ") +
                                  kShown + QStringLiteral("ORDER BY chat_message_fts.rowid DESC LIMIT ?")
                            : QStringLiteral("SELECT ") + kColumns.arg(QStringLiteral("chat_message m")) +
                                  QStringLiteral("WHERE m.content LIKE ? ESCAPE '\\' AND m.id < ? ") + kShown +
                                  QStringLiteral("ORDER BY m.id DESC LIMIT ?");
    QSqlQuery q = db_exec::prepare(_db, sql);
    q.addBindValue(indexed ? phrase(text) : likePattern(text));
    q.addBindValue(before);
    q.addBindValue(working);
    q.addBindValue(limit);
    db_exec::exec(q);
    while (q.next()) {
        MessageHit hit;
        hit.messageId = q.value(0).toLongLong();
        hit.sessionId = q.value(1).toLongLong();
        hit.sessionTitle = q.value(2).toString();
        hit.workingSession = hit.sessionId == working;
        hit.createAt = q.value(3).toLongLong();
        hit.type = q.value(4).toInt();
        hit.generateId = q.value(5).toString();
        hit.content = q.value(6).toString();
        hits.append(std::move(hit));
    }
    return hits;
}
