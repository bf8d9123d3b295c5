#include "app/storage/db/message_dao.h"

#include "app/storage/db/db_error.h"
#include "app/storage/db/db_exec.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <QSqlRecord>
#include <optional>

using db_exec::text;

namespace {

// REPLACE removes a row that conflicts on a unique key before the new one goes in, so a column
// left out of this list would get its default, not the old row's value.
const QString kInsert = QStringLiteral(
    "INSERT OR REPLACE INTO chat_message (id, content, create_at, cost, session_id, type, multiple, "
    "sub_type, real_context, extra_json, generate_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// Takes eleven values: the ten of bindNoId, then the generate_id to match. update binds the same
// generateId in both places, so that column keeps its value, and id is not touched.
const QString kUpdate = QStringLiteral(
    "UPDATE chat_message SET content = ?, create_at = ?, cost = ?, session_id = ?, type = ?, "
    "multiple = ?, sub_type = ?, real_context = ?, extra_json = ?, generate_id = ? "
    "WHERE generate_id=?");
const QString kDeleteById = QStringLiteral("DELETE FROM chat_message WHERE id = ?");
const QString kDeleteByGenerateId = QStringLiteral("DELETE FROM chat_message WHERE generate_id = ?");
// Both columns have to match, and every row that shares the pair is deleted.
const QString kDeleteByTime = QStringLiteral("DELETE FROM chat_message WHERE create_at = ? AND type = ?");

// Column positions looked up once per result; a column missing from the row keeps the default.
struct Columns {
    int id, sessionId, content, createAt, type, cost, multiple, subType, realContext, extraJson, generateId;
    // Looking up by name keeps SELECT * independent of the column order in the table. indexOf
    // gives -1 for an absent column, which intAt and textAt test for.
    explicit Columns(const QSqlRecord &r)
        : id(r.indexOf("id")),
          sessionId(r.indexOf("session_id")),
          content(r.indexOf("content")),
          createAt(r.indexOf("create_at")),
          type(r.indexOf("type")),
          cost(r.indexOf("cost")),
          multiple(r.indexOf("multiple")),
          subType(r.indexOf("sub_type")),
          realContext(r.indexOf("real_context")),
          extraJson(r.indexOf("extra_json")),
          generateId(r.indexOf("generate_id")) {}
};

// The fallback stands in for both a missing column and a NULL. A stored 0 is a real value:
// multiple reads as 1 when NULL but as 0 when 0 is stored.
qint64 intAt(const QSqlQuery &q, int column, qint64 fallback) {
    if (column < 0) return fallback;
    const QVariant v = q.value(column);
    return v.isNull() ? fallback : v.toLongLong();
}

QString textAt(const QSqlQuery &q, int column) {
    if (column < 0) return QStringLiteral("");
    const QVariant v = q.value(column);
    return v.isNull() ? QStringLiteral("") : v.toString();
}

// Rows as stored, with the defaults of MessagePo.fromJson for values an old row lacks.
QList<MessagePo> readMessages(QSqlQuery &q) {
    QList<MessagePo> rows;
    // The query must have been executed already. The record is known before the first next(), so
    // the names are resolved once and not for each row.
    const Columns c(q.record());
    while (q.next()) {
        MessagePo po;
        po.id = intAt(q, c.id, -1);
        po.sessionId = intAt(q, c.sessionId, 0);
        po.content = textAt(q, c.content);
        po.createAt = intAt(q, c.createAt, 0);
        // Narrowing to int fits the rows written here, since the insert and the update bind this
        // column from an int field.
        po.type = static_cast<int>(intAt(q, c.type, 0));
        po.cost = static_cast<int>(intAt(q, c.cost, 0));
        po.multiple = static_cast<int>(intAt(q, c.multiple, 1));
        po.subType = static_cast<int>(intAt(q, c.subType, 0));
        po.realContext = textAt(q, c.realContext);
        po.extraJson = textAt(q, c.extraJson);
        po.generateId = textAt(q, c.generateId);
        rows.append(std::move(po));
    }
    return rows;
}

// Binds the values of toJsonNoId in key order.
void bindNoId(QSqlQuery &q, const MessagePo &po) {
    // The binds are positional and fill placeholders 1 to 10 of kUpdate. Swapping two lines would
    // still compile and would write values into the wrong columns.
    q.addBindValue(text(po.content));
    q.addBindValue(po.createAt);
    q.addBindValue(po.cost);
    q.addBindValue(po.sessionId);
    q.addBindValue(po.type);
    q.addBindValue(po.multiple);
    q.addBindValue(po.subType);
    q.addBindValue(text(po.realContext));
    q.addBindValue(text(po.extraJson));
    q.addBindValue(text(po.generateId));
}

// Call it after the last bind. The row count is meaningful only once the statement has run.
int affected(QSqlQuery &q) {
    db_exec::exec(q);
    return q.numRowsAffected();
}

// The enumerators also serve as indexes 0 to 2 into the statement array of deleteAll, so a new one
// needs a larger array there as well as a case in both switches.
enum class DeleteKey { Id, GenerateId, CreateAtAndType };

// Ids below 1 do not count as a key. With id 5 and generateId "g7" the id decides and "g7" is
// ignored; with id -1 and the same generateId the rows with "g7" are deleted.
DeleteKey deleteKeyOf(const MessagePo &m) {
    if (m.id >= 1) return DeleteKey::Id;
    if (!m.generateId.isEmpty()) return DeleteKey::GenerateId;
    return DeleteKey::CreateAtAndType;
}

// The number and order of binds must match the placeholders of deleteSql for the same key: one for
// Id or GenerateId, two for CreateAtAndType with create_at first.
void bindDeleteKey(QSqlQuery &q, DeleteKey key, const MessagePo &m) {
    switch (key) {
        case DeleteKey::Id:
            q.addBindValue(m.id);
            break;
        case DeleteKey::GenerateId:
            q.addBindValue(m.generateId);
            break;
        case DeleteKey::CreateAtAndType:
            q.addBindValue(m.createAt);
            q.addBindValue(m.type);
            break;
    }
}

// The references are to constants of this file, so they stay valid for the caller. The last case
// leaves the switch so that every path ends in a return.
const QString &deleteSql(DeleteKey key) {
    switch (key) {
        case DeleteKey::Id:
            return kDeleteById;
        case DeleteKey::GenerateId:
            return kDeleteByGenerateId;
        case DeleteKey::CreateAtAndType:
            break;
    }
    return kDeleteByTime;
}

}  // namespace

MessageDao::Inserter::Inserter(const QSqlDatabase &db) {
    // Without a driver the QVariant stays invalid and has no type name, so the next check rejects
    // it too.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The type name must be checked before the cast below, which would otherwise read another
    // driver's handle as an sqlite3 pointer.
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0) throw DbError(QStringLiteral("not an SQLite connection"), kInsert);
    // constData points at the stored pointer, not at the database object, hence the extra
    // dereference.
    _db = *static_cast<sqlite3 *const *>(handle.constData());
    const QByteArray sql = kInsert.toUtf8();
    // SQLite keeps its own copy of the SQL, so the local byte array may go away after this call.
    if (!_db || sqlite3_prepare_v2(_db, sql.constData(), int(sql.size()), &_statement, nullptr) != SQLITE_OK) {
        // The message is copied first because later SQLite calls may overwrite it.
        const QString error = _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QStringLiteral("no open connection");
        // The destructor does not run when a constructor throws, so the statement is released
        // here. Finalizing a null statement does nothing.
        sqlite3_finalize(_statement);
        _statement = nullptr;
        throw DbError(error, kInsert);
    }
}

MessageDao::Inserter::~Inserter() {
    sqlite3_finalize(_statement);
}

namespace {
// A text as '' rather than NULL when the QString is null; the text lives until the step.
int bindText(sqlite3_stmt *statement, int index, const QString &text) {
    // SQLite binds NULL for a null data pointer, so an empty text points at a static empty literal
    // instead.
    const void *data = text.isEmpty() ? static_cast<const void *>(u"") : static_cast<const void *>(text.utf16());
    // The length is in bytes, two per UTF-16 unit: 5 units give 10. SQLITE_STATIC means SQLite
    // does not copy the text, so the QString must stay unchanged until the step is done.
    return sqlite3_bind_text16(statement, index, data, int(text.size() * 2), SQLITE_STATIC);
}
}  // namespace

qint64 MessageDao::Inserter::insert(const MessagePo &po) {
    sqlite3_stmt *const s = _statement;
    // SQLite refuses new binds on a statement that has been stepped but not reset. On the first
    // call this has no effect.
    sqlite3_reset(s);
    // The columns of kInsert, in order: id, then the values of toJsonNoId.
    int rc = po.id == -1 ? sqlite3_bind_null(s, 1) : sqlite3_bind_int64(s, 1, po.id);
    // The first failing bind skips the remaining ones and the step, so rc keeps the original error
    // and no half-bound row is written.
    if (rc == SQLITE_OK) rc = bindText(s, 2, po.content);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(s, 3, po.createAt);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, 4, po.cost);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(s, 5, po.sessionId);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, 6, po.type);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, 7, po.multiple);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, 8, po.subType);
    if (rc == SQLITE_OK) rc = bindText(s, 9, po.realContext);
    if (rc == SQLITE_OK) rc = bindText(s, 10, po.extraJson);
    if (rc == SQLITE_OK) rc = bindText(s, 11, po.generateId);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    // An insert ends with SQLITE_DONE, so this one test catches both a failed bind and a failed
    // step.
    if (rc != SQLITE_DONE) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(_db));
        sqlite3_reset(s);
        throw DbError(error, kInsert);
    }
    // The row id is kept per connection and the next insert overwrites it, so it is read right
    // after the step.
    const qint64 id = sqlite3_last_insert_rowid(_db);
    sqlite3_reset(s);  // finished: no statement stays active into the commit
    return id;
}

QCoro::Task<qint64> MessageDao::insert(MessagePo po) {
    co_return Inserter(_db).insert(po);
}

QCoro::Task<QList<MessagePo>> MessageDao::search(qint64 sessionId) {
    QSqlQuery q =
        db_exec::prepare(_db, QStringLiteral("SELECT * FROM chat_message WHERE session_id = ? ORDER BY create_at ASC"));
    q.addBindValue(sessionId);
    db_exec::exec(q);
    co_return readMessages(q);
}

QCoro::Task<QList<MessagePo>> MessageDao::queryAll() {
    QSqlQuery q = db_exec::prepare(_db, QStringLiteral("SELECT * FROM chat_message order by create_at"));
    db_exec::exec(q);
    co_return readMessages(q);
}

QCoro::Task<int> MessageDao::update(MessagePo po) {
    QSqlQuery q = db_exec::prepare(_db, kUpdate);
    bindNoId(q, po);
    // The eleventh value, for the WHERE clause; it must follow the ten of bindNoId.
    q.addBindValue(text(po.generateId));
    co_return affected(q);
}

QCoro::Task<int> MessageDao::updateContent(MessagePo message) {
    QSqlQuery q = db_exec::prepare(
        _db, QStringLiteral("UPDATE chat_message SET content = ?, extra_json = ? WHERE generate_id=?"));
    q.addBindValue(text(message.content));
    q.addBindValue(text(message.extraJson));
    q.addBindValue(text(message.generateId));
    co_return affected(q);
}

QCoro::Task<int> MessageDao::updateSessionId(qint64 oldId, qint64 newId) {
    QSqlQuery q = db_exec::prepare(_db, QStringLiteral("UPDATE chat_message SET session_id = ? WHERE session_id=?"));
    q.addBindValue(newId);
    q.addBindValue(oldId);
    co_return affected(q);
}

QCoro::Task<int> MessageDao::deleteBySessionId(qint64 sessionId) {
    QSqlQuery q = db_exec::prepare(_db, QStringLiteral("DELETE FROM chat_message WHERE session_id = ?"));
    q.addBindValue(sessionId);
    co_return affected(q);
}

// sessionId selects only the rows to delete. Each new row is stored under its own po.sessionId,
// and an empty list just clears the session.
QCoro::Task<> MessageDao::replaceSession(qint64 sessionId, QList<MessagePo> rows) {
    db_exec::Transaction transaction(_db);
    {
        // The inner block ends the lives of the DELETE query and the Inserter before the commit. A
        // DbError thrown in it skips the commit.
        QSqlQuery q = db_exec::prepare(_db, QStringLiteral("DELETE FROM chat_message WHERE session_id = ?"));
        q.addBindValue(sessionId);
        db_exec::exec(q);
        Inserter inserter(_db);
        for (const MessagePo &po : rows) inserter.insert(po);
    }
    transaction.commit();
    co_return;
}

QCoro::Task<int> MessageDao::delete_(MessagePo message) {
    const DeleteKey key = deleteKeyOf(message);
    QSqlQuery q = db_exec::prepare(_db, deleteSql(key));
    bindDeleteKey(q, key, message);
    co_return affected(q);
}

QCoro::Task<> MessageDao::deleteAll(QList<MessagePo> messages) {
    if (messages.isEmpty()) co_return;
    db_exec::Transaction transaction(_db);
    {
        // One prepared statement per key kind, re-bound for each message.
        std::optional<QSqlQuery> statements[3];
        for (const MessagePo &m : messages) {
            const DeleteKey key = deleteKeyOf(m);
            auto &q = statements[static_cast<int>(key)];
            // Each kind is prepared on first use: ten messages that all have an id of 1 or more
            // prepare one statement and run it ten times.
            if (!q) q = db_exec::prepare(_db, deleteSql(key));
            bindDeleteKey(*q, key, m);
            db_exec::exec(*q);
        }
    }
    transaction.commit();
}
