#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <limits>

// One message found by MessageSearch, with the session it belongs to.
struct MessageHit {
    qint64 messageId = -1;
    qint64 sessionId = 0;
    QString sessionTitle{};
    bool workingSession = false;  // the newest session, the one the chat page shows
    qint64 createAt = 0;
    int type = 0;
    QString generateId{};
    QString content{};
};

// Finds messages by a piece of their text in every session, newest message first. A query of three
// or more characters goes through the full-text index as one literal phrase, so quotes, FTS
// operators and SQL text are only characters to look for; a shorter one scans the messages from
// the newest until a page is full (trigrams cannot hold it). Latin letters match in either case.
// Statements run at once on the store's connection.
class MessageSearch {
public:
    static constexpr int kPageSize = 50;

    explicit MessageSearch(QSqlDatabase db) : _db(db) {}

    // Messages containing text (spaces at either end ignored) whose id is below before: the next
    // page starts below the last id of the one before. Messages a saved session's page does not
    // show (its system notices) are left out. Empty for an empty text. Throws DbError.
    QList<MessageHit> find(const QString &text, qint64 before = std::numeric_limits<qint64>::max(),
                           int limit = kPageSize) const;

    // Whether text (trimmed) is long enough for the index: three characters (code points).
    static bool usesIndex(const QString &text);
    // The text as one FTS5 phrase: in double quotes, its own double quotes doubled.
    static QString phrase(const QString &text);
    // The text as a LIKE pattern with '\' as the escape: %, _ and \ stand for themselves.
    static QString likePattern(const QString &text);

private:
    QSqlDatabase _db;
};
