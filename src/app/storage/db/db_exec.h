#pragma once

// Small helpers shared by the data-access objects and the migrations: every failure becomes a
// DbError carrying the driver's text.

#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

Q_DECLARE_LOGGING_CATEGORY(lcLocalDb)

namespace db_exec {

// A forward-only statement prepared on db; throws DbError when it does not compile.
QSqlQuery prepare(const QSqlDatabase &db, const QString &sql);

// Runs a prepared statement with its bound values; throws DbError on failure.
void exec(QSqlQuery &query);

// Runs one statement that takes no values (schema changes, fixed queries).
void execSql(const QSqlDatabase &db, const QString &sql);

// BEGIN when made; commit() ends it. A transaction still open when this goes is rolled back, so a
// failure half-way leaves the store as it was. Statements prepared inside must be gone (or
// finished) before commit().
class Transaction {
public:
    explicit Transaction(QSqlDatabase db);  // throws DbError
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();  // throws DbError

private:
    QSqlDatabase _db;
    bool _open = false;
};

// A text value that binds as '' rather than NULL when the QString is null.
inline QVariant text(const QString &s) {
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

// NULL for the id -1 ("not yet stored"), so the engine assigns the next one.
inline QVariant rowId(qint64 id) {
    return id == -1 ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(static_cast<qlonglong>(id));
}

}  // namespace db_exec
