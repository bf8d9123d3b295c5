/*
 * Wraps Qt's SQL calls, which report failure through return values, so that failures to prepare,
 * run, begin or commit throw DbError with the driver's text.
 */
#include "app/storage/db/db_exec.h"

#include "app/storage/db/db_error.h"

#include <QSqlError>

Q_LOGGING_CATEGORY(lcLocalDb, "xingyu.app.db")

namespace db_exec {

QSqlQuery prepare(const QSqlDatabase &db, const QString &sql) {
    if (!db.isOpen()) throw DbError(QStringLiteral("database is not open"), sql);
    QSqlQuery query(db);
    // Set before execution so that results need not be cached; callers can only step forward
    // through the rows.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) throw DbError(query.lastError().text(), sql);
    return query;
}

void exec(QSqlQuery &query) {
    if (!query.exec()) throw DbError(query.lastError().text(), query.lastQuery());
}

void execSql(const QSqlDatabase &db, const QString &sql) {
    QSqlQuery query = prepare(db, sql);
    exec(query);
}

Transaction::Transaction(QSqlDatabase db) : _db(db) {
    if (!_db.transaction()) throw DbError(_db.lastError().text(), QStringLiteral("BEGIN"));
    _open = true;
}

Transaction::~Transaction() {
    if (_open) _db.rollback();
}

void Transaction::commit() {
    if (!_db.commit()) throw DbError(_db.lastError().text(), QStringLiteral("COMMIT"));
    // Reached only after a successful commit; if it throws, the destructor still rolls back.
    _open = false;
}

}  // namespace db_exec
