#include "app/storage/db/local_db.h"

#include "app/storage/db/db_error.h"
#include "app/storage/db/db_exec.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>

#include "utils/coro.h"
#include "utils/save_file.h"

namespace {

// Version 1 of the schema; the columns added later come only from the migration steps.
const char *const kCreateLogPieces =
    "CREATE TABLE IF NOT EXISTS `log_pieces` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `operate` TEXT, "
    "`description` TEXT, `time` INTEGER NOT NULL, `type` INTEGER NOT NULL, `ext1` TEXT, `ext2` TEXT, "
    "`ext3` TEXT)";
const char *const kCreateChatSession =
    "CREATE TABLE IF NOT EXISTS `chat_session` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `title` TEXT, "
    "`description` TEXT, `create_at` INTEGER NOT NULL)";
const char *const kCreateChatMessage =
    "CREATE TABLE IF NOT EXISTS `chat_message` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `content` TEXT, "
    "`type` INTEGER NOT NULL, `session_id` INTEGER NOT NULL, `create_at` INTEGER NOT NULL)";

// Lookup aids only: no statement's result depends on them, and an older build reading the file
// ignores them. Without them every message lookup by generate_id and every session read scans the
// whole table.
const char *const kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS `chat_message_session_create_at` ON `chat_message` (`session_id`, "
    "`create_at`)",
    "CREATE INDEX IF NOT EXISTS `chat_message_generate_id` ON `chat_message` (`generate_id`)",
};

// The history is private: the file is created owner-only before the engine opens it (its journal
// files take the database file's mode), and a file an earlier run left open to others is closed
// to them. A file that cannot be created here is left to the engine's own open to report.
void keepToOwner(const QString &path) {
    QFile file(path);
    if (!file.exists()) {
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly, xingyu::kOwnerOnly);
        return;
    }
    for (const QString &name : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        QFile existing(name);
        constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                    QFileDevice::WriteOther | QFileDevice::ExeOther;
        if (existing.exists() && (existing.permissions() & others)) existing.setPermissions(xingyu::kOwnerOnly);
    }
}

void logLine(const QString &line) {
    qCInfo(lcLocalDb, "%s", qUtf8Printable(line));
}

// Every LocalDb alive: what is still open when the application object goes is closed then.
QList<LocalDb *> &alive() {
    static QList<LocalDb *> dbs;
    return dbs;
}

}  // namespace

LocalDb::LocalDb() {
    _options.version = kVersion;
    _options.readOnly = false;
    _options.singleInstance = true;
    // Plain lambdas handing over to the member coroutines: the owner keeps the store for the process.
    _options.onCreate = [this](QSqlDatabase db, int version) { return _onCreate(db, version); };
    _options.onUpgrade = [this](QSqlDatabase db, int oldVersion, int newVersion) {
        return _onUpgrade(db, oldVersion, newVersion);
    };
    _options.onOpen = [this](QSqlDatabase db) { return _onOpen(db); };
    // Qt's connection registry is gone by the time statics die; release the files while it exists.
    static const bool closesAtExit = [] {
        qAddPostRoutine([] {
            for (LocalDb *db : alive()) db->_close();
        });
        return true;
    }();
    Q_UNUSED(closesAtExit);
    alive().append(this);
}

LocalDb::~LocalDb() {
    alive().removeOne(this);
    _close();
}

QCoro::Task<QSqlDatabase> LocalDb::open(QString path) {
    keepToOwner(path);
    co_return co_await DbOpenHelper::openDb(std::move(path), _options);
}

QCoro::Task<> LocalDb::_onCreate(QSqlDatabase database, int version) {
    logLine(QStringLiteral("数据库创建...."));
    db_exec::execSql(database, QString::fromLatin1(kCreateLogPieces));
    db_exec::execSql(database, QString::fromLatin1(kCreateChatSession));
    db_exec::execSql(database, QString::fromLatin1(kCreateChatMessage));
    co_await updater.update(database, 1, version);
}

QCoro::Task<> LocalDb::_onUpgrade(QSqlDatabase database, int oldVersion, int newVersion) {
    logLine(QStringLiteral("数据库更新....") + QString::number(oldVersion) + QStringLiteral(" -> ") +
            QString::number(newVersion));
    co_await updater.update(database, oldVersion, newVersion);
}

QCoro::Task<> LocalDb::_onOpen(QSqlDatabase database) {
    logLine(QStringLiteral("数据库打开...."));
    for (const char *sql : kIndexes) db_exec::execSql(database, QString::fromLatin1(sql));
    // Another file replaces the one open so far; its connection is released, not leaked.
    if (_database.isValid() && _database.connectionName() != database.connectionName()) _close();
    _database = database;
    _sessionDao = std::make_unique<SessionDao>(database);
    _messageDao = std::make_unique<MessageDao>(database);
    _messageSearch = std::make_unique<MessageSearch>(database);
    _searchIndex = std::make_unique<SearchIndex>(database);
    if (!_searchIndex->ready()) {
        _searchIndex->reset();
        xingyu::detach(_searchIndex->fill(), "searchIndex");
    }
    co_return;
}

QCoro::Task<> LocalDb::closeDb() {
    _close();
    co_return;
}

void LocalDb::_close() {
    // Every handle on the connection goes before it is removed.
    _sessionDao.reset();
    _messageDao.reset();
    _messageSearch.reset();
    _searchIndex.reset();
    if (!_database.isValid()) return;
    const QString name = _database.connectionName();
    _database.close();
    _database = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

MessageDao &LocalDb::messageDao() {
    if (!_messageDao) throw DbError(QStringLiteral("the database is not open"));
    return *_messageDao;
}

MessageSearch &LocalDb::messageSearch() {
    if (!_messageSearch) throw DbError(QStringLiteral("the database is not open"));
    return *_messageSearch;
}

SearchIndex &LocalDb::searchIndex() {
    if (!_searchIndex) throw DbError(QStringLiteral("the database is not open"));
    return *_searchIndex;
}

SessionDao &LocalDb::sessionDao() {
    if (!_sessionDao) throw DbError(QStringLiteral("the database is not open"));
    return *_sessionDao;
}
