#pragma once

#include <QCoroTask>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// How a database file is opened. The schema version lives in PRAGMA user_version.
struct DbOpenOptions {
    int version = 1;
    // A file whose version is 0 (new): build the schema of `version`.
    std::function<QCoro::Task<>(QSqlDatabase, int version)> onCreate;
    // A file of an older version.
    std::function<QCoro::Task<>(QSqlDatabase, int oldVersion, int newVersion)> onUpgrade;
    // Every open, after create or upgrade.
    std::function<QCoro::Task<>(QSqlDatabase)> onOpen;
    bool readOnly = false;
    // Opening the same path again returns the connection already open, without the callbacks.
    bool singleInstance = true;
};

// Opens SQLite files through Qt's QSQLITE driver, the same on every platform (Qt bundles the engine,
// so there is no native library to locate).
class DbOpenHelper {
public:
    // Opens the file at path, creating it when missing. Create and upgrade run inside one
    // transaction together with the new version number, so a failure leaves the file as it was.
    // Before an existing file is upgraded it is copied beside itself as "<path>.v<old>.bak" (kept
    // if that copy already exists). Throws DbError; the connection is then removed again.
    static QCoro::Task<QSqlDatabase> openDb(QString path, DbOpenOptions options);

    // The connection name for a path: the same file reached by different spellings gets one name.
    static QString connectionName(const QString &path);

    static QString backupPath(const QString &path, int oldVersion);
};
