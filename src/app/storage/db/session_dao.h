#pragma once

#include "app/storage/db/session_po.h"

#include <QCoroTask>
#include <QList>
#include <QSqlDatabase>
#include <optional>

// Statements on chat_session; same execution model as MessageDao.
class SessionDao {
public:
    // The values updateSession may change; an absent one keeps the row's value.
    struct SessionUpdate {
        std::optional<QString> title{};
        std::optional<QString> desc{};
        std::optional<qint64> newId{};
        std::optional<qint64> time{};
    };

    explicit SessionDao(QSqlDatabase db) : _db(db) {}

    // Insert or replace po.toJson; returns the row id the engine used.
    QCoro::Task<qint64> insert(SessionPo po);
    // Every session, newest first by create_at.
    QCoro::Task<QList<SessionPo>> queryAll();
    // The id of the newest session; nullopt when there is none.
    QCoro::Task<std::optional<qint64>> queryLastId();
    // Sets only the given values on the row with that id; returns the rows changed (0 when no
    // value is given).
    QCoro::Task<int> updateSession(qint64 id, SessionUpdate values);
    QCoro::Task<int> deleteById(qint64 id);

private:
    QSqlDatabase _db;
};
