#include "app/storage/db/db_open_helper.h"

#include "app/storage/db/db_error.h"
#include "app/storage/db/db_exec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <exception>

namespace {

int userVersion(const QSqlDatabase &db) {
    QSqlQuery q = db_exec::prepare(db, QStringLiteral("PRAGMA user_version"));
    db_exec::exec(q);
    return q.next() ? q.value(0).toInt() : 0;
}

// Everything in the write-ahead log goes into the main file first, so the copy is complete.
void backUp(const QSqlDatabase &db, const QString &path, int oldVersion) {
    const QString target = DbOpenHelper::backupPath(path, oldVersion);
    // An earlier copy of this version is the one taken before any attempt to migrate it.
    if (QFileInfo::exists(target)) return;
    db_exec::execSql(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    QFile source(path);
    if (!source.copy(target))
        throw DbError(QStringLiteral("cannot back up the database before migrating: ") + source.errorString());
}

void configure(const QSqlDatabase &db, bool readOnly) {
    if (readOnly) return;
    db_exec::execSql(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    db_exec::execSql(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    // 16 MB of page cache (the default is 2 MB): a session of 10 000 messages replaced or a backup
    // imported in one transaction stays in memory until its commit instead of spilling and
    // reading pages back.
    db_exec::execSql(db, QStringLiteral("PRAGMA cache_size=-16384"));
}

void begin(QSqlDatabase &db) {
    if (!db.transaction()) throw DbError(db.lastError().text(), QStringLiteral("BEGIN"));
}

void commitVersion(QSqlDatabase &db, int version) {
    // PRAGMA takes no bound values; the number is ours.
    db_exec::execSql(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
    if (!db.commit()) throw DbError(db.lastError().text(), QStringLiteral("COMMIT"));
}

}  // namespace

QString DbOpenHelper::connectionName(const QString &path) {
    const QFileInfo info(path);
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString file =
        dir.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : dir + QLatin1Char('/') + info.fileName();
    return QStringLiteral("xingyu.db:") + file;
}

QString DbOpenHelper::backupPath(const QString &path, int oldVersion) {
    return path + QStringLiteral(".v%1.bak").arg(oldVersion);
}

QCoro::Task<QSqlDatabase> DbOpenHelper::openDb(QString path, DbOpenOptions options) {
    const QString name = connectionName(path);
    if (options.singleInstance && QSqlDatabase::contains(name)) {
        QSqlDatabase existing = QSqlDatabase::database(name, false);
        if (existing.isOpen()) co_return existing;
    }

    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(options.readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                          : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    std::exception_ptr failure;
    bool inTransaction = false;
    if (!db.open()) {
        failure = std::make_exception_ptr(DbError(db.lastError().text(), QStringLiteral("open ") + path));
    } else {
        try {
            const int oldVersion = userVersion(db);
            if (oldVersion == 0) {
                configure(db, options.readOnly);
                begin(db);
                inTransaction = true;
                if (options.onCreate) co_await options.onCreate(db, options.version);
                commitVersion(db, options.version);
                inTransaction = false;
            } else if (oldVersion < options.version) {
                backUp(db, path, oldVersion);
                configure(db, options.readOnly);
                begin(db);
                inTransaction = true;
                if (options.onUpgrade) co_await options.onUpgrade(db, oldVersion, options.version);
                commitVersion(db, options.version);
                inTransaction = false;
            } else {
                // A newer file than this build knows stays as it is.
                configure(db, options.readOnly);
            }
            if (options.onOpen) co_await options.onOpen(db);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        if (inTransaction) db.rollback();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        std::rethrow_exception(failure);
    }
    co_return db;
}
