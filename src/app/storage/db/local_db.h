#pragma once

#include "app/storage/db/db_open_helper.h"
#include "app/storage/db/db_updater.h"
#include "app/storage/db/message_dao.h"
#include "app/storage/db/message_search.h"
#include "app/storage/db/search_index.h"
#include "app/storage/db/session_dao.h"

#include <QCoroTask>
#include <QSqlDatabase>
#include <memory>

// The owner of one chat history database and of its two data-access objects. Whoever builds the
// services owns one; an open database is closed when its owner goes, and at the latest when the
// application object goes (Qt's connection registry must still exist then).
class LocalDb {
public:
    static constexpr int kVersion = 4;

    // One chat store; the wiring owns the one of the process.
    LocalDb();
    ~LocalDb();
    LocalDb(const LocalDb &) = delete;
    LocalDb &operator=(const LocalDb &) = delete;

    // Schema version 4 with the create, upgrade and open callbacks below; for DbOpenHelper::openDb.
    const DbOpenOptions &options() const { return _options; }

    // DbOpenHelper::openDb(path, options()).
    QCoro::Task<QSqlDatabase> open(QString path);

    // Closes the database when one is open (its file may be deleted afterwards); else nothing.
    QCoro::Task<> closeDb();

    bool isOpen() const { return _database.isOpen(); }
    QSqlDatabase database() const { return _database; }  // invalid until opened

    // Exist only while the database is open; throw DbError otherwise.
    MessageDao &messageDao();
    SessionDao &sessionDao();
    MessageSearch &messageSearch();
    // The full-text index; an index found missing or stale on open fills in steps after it.
    SearchIndex &searchIndex();

    DbUpdater updater;

private:
    QCoro::Task<> _onCreate(QSqlDatabase database, int version);
    QCoro::Task<> _onUpgrade(QSqlDatabase database, int oldVersion, int newVersion);
    QCoro::Task<> _onOpen(QSqlDatabase database);
    void _close();

    QSqlDatabase _database;
    DbOpenOptions _options;
    std::unique_ptr<SessionDao> _sessionDao;
    std::unique_ptr<MessageDao> _messageDao;
    std::unique_ptr<MessageSearch> _messageSearch;
    std::unique_ptr<SearchIndex> _searchIndex;
};
