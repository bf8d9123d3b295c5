/*
 * Reads and writes chat_session rows through prepared statements on the connection the DAO holds.
 * The methods are coroutines but await nothing, so each runs its statement in one go and hands
 * over the result with co_return. Values are bound rather than put into the SQL text.
 */
#include "app/storage/db/session_dao.h"

#include "app/storage/db/db_exec.h"

#include <QSqlRecord>

using db_exec::text;

namespace {

// Columns are found by name because queryAll selects *, so their order in the table doesn't
// matter. A NULL text is read as an empty string.
QList<SessionPo> readSessions(QSqlQuery &q) {
    QList<SessionPo> rows;
    const QSqlRecord r = q.record();
    const int id = r.indexOf("id"), title = r.indexOf("title"), description = r.indexOf("description"),
              createAt = r.indexOf("create_at");
    while (q.next()) {
        SessionPo po;
        po.id = q.value(id).toLongLong();
        po.title = q.value(title).isNull() ? QStringLiteral("") : q.value(title).toString();
        po.description = q.value(description).isNull() ? QStringLiteral("") : q.value(description).toString();
        po.createAt = q.value(createAt).toLongLong();
        rows.append(std::move(po));
    }
    return rows;
}

}  // namespace

QCoro::Task<qint64> SessionDao::insert(SessionPo po) {
    QSqlQuery q =
        db_exec::prepare(_db, QStringLiteral("INSERT OR REPLACE INTO chat_session (id, title, description, create_at) "
                                             "VALUES (?, ?, ?, ?)"));
    q.addBindValue(db_exec::rowId(po.id));
    q.addBindValue(text(po.title));
    q.addBindValue(text(po.description));
    q.addBindValue(po.createAt);
    db_exec::exec(q);
    // Needed when po.id is -1, since the caller can't know the assigned id otherwise.
    co_return q.lastInsertId().toLongLong();
}

QCoro::Task<QList<SessionPo>> SessionDao::queryAll() {
    QSqlQuery q = db_exec::prepare(_db, QStringLiteral("SELECT * FROM chat_session order by create_at desc"));
    db_exec::exec(q);
    co_return readSessions(q);
}

// Newest goes by create_at, not by id: with id 3 created at 500 and id 7 at 200, the result is 3.
// Only the first row is read.
QCoro::Task<std::optional<qint64>> SessionDao::queryLastId() {
    QSqlQuery q = db_exec::prepare(_db, QStringLiteral("SELECT id FROM chat_session order by create_at desc"));
    db_exec::exec(q);
    if (!q.next()) co_return std::nullopt;
    co_return q.value(0).toLongLong();
}

// sets and binds grow in pairs, so placeholders and values stay aligned. Title and time give "SET
// title = ?, create_at = ? WHERE id=?" with title, time and id bound in that order. An optional
// holding an empty string still overwrites the column.
QCoro::Task<int> SessionDao::updateSession(qint64 id, SessionUpdate values) {
    // Only the given columns appear in the statement; the names are fixed, the values bound.
    QStringList sets;
    QVariantList binds;
    if (values.title) {
        sets << QStringLiteral("title = ?");
        binds << text(*values.title);
    }
    if (values.desc) {
        sets << QStringLiteral("description = ?");
        binds << text(*values.desc);
    }
    if (values.newId) {
        sets << QStringLiteral("id = ?");
        binds << *values.newId;
    }
    if (values.time) {
        sets << QStringLiteral("create_at = ?");
        binds << *values.time;
    }
    // An UPDATE with an empty SET list would be a syntax error.
    if (sets.isEmpty()) co_return 0;
    QSqlQuery q = db_exec::prepare(
        _db, QStringLiteral("UPDATE chat_session SET %1 WHERE id=?").arg(sets.join(QStringLiteral(", "))));
    for (const QVariant &v : binds) q.addBindValue(v);
    // Bound last to match the WHERE clause. It is the row's current id, even when newId gives the
    // row another.
    q.addBindValue(id);
    db_exec::exec(q);
    co_return q.numRowsAffected();
}

QCoro::Task<int> SessionDao::deleteById(qint64 id) {
    QSqlQuery q = db_exec::prepare(_db, QStringLiteral("DELETE FROM chat_session WHERE id = ?"));
    q.addBindValue(id);
    db_exec::exec(q);
    co_return q.numRowsAffected();
}
