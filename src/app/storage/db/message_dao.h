#pragma once

#include "app/storage/db/message_po.h"

#include <QCoroTask>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>

struct sqlite3;
struct sqlite3_stmt;

// Statements on chat_message. Each runs at once on the one connection, in the order issued; the
// task is already finished when returned, and a failure is rethrown as DbError where it is awaited.
// Callers pass the message as a MessagePo (the chat engine maps its Message onto one).
class MessageDao {
public:
    explicit MessageDao(QSqlDatabase db) : _db(db) {}

    // Inserts rows one after another through one prepared statement: for batches inside a
    // transaction (db_exec::Transaction). Gone before the transaction commits. The statement runs
    // on the engine's own handle: binding through QSqlQuery costs more than the insert itself.
    class Inserter {
    public:
        explicit Inserter(const QSqlDatabase &db);  // throws DbError
        ~Inserter();
        Inserter(const Inserter &) = delete;
        Inserter &operator=(const Inserter &) = delete;
        // Insert or replace po.toJson; returns the row id the engine used. Throws DbError.
        qint64 insert(const MessagePo &po);

    private:
        sqlite3 *_db = nullptr;
        sqlite3_stmt *_statement = nullptr;
    };

    // Insert or replace po.toJson; returns the row id the engine used.
    QCoro::Task<qint64> insert(MessagePo po);
    // Rows of the session, oldest first by create_at.
    QCoro::Task<QList<MessagePo>> search(qint64 sessionId);
    // Every row, by create_at.
    QCoro::Task<QList<MessagePo>> queryAll();
    // po.toJsonNoId onto the rows whose generate_id is po.generateId; returns the rows changed.
    QCoro::Task<int> update(MessagePo po);
    // content and extra_json onto the rows whose generate_id is message.generateId.
    QCoro::Task<int> updateContent(MessagePo message);
    QCoro::Task<int> updateSessionId(qint64 oldId, qint64 newId);
    QCoro::Task<int> deleteBySessionId(qint64 sessionId);
    // Deletes every row of the session and inserts rows in its place, in one transaction: all go
    // or none.
    QCoro::Task<> replaceSession(qint64 sessionId, QList<MessagePo> rows);
    // `delete` is reserved in C++. By the first applicable key: id >= 1, else a non-empty
    // generateId, else create_at and type together.
    QCoro::Task<int> delete_(MessagePo message);
    // The same rule for every message, in one transaction: all go or none.
    QCoro::Task<> deleteAll(QList<MessagePo> messages);

private:
    QSqlDatabase _db;
};
