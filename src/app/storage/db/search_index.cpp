/*
 * Keeps a full-text index in step with chat_message and fills in rows the index lacks. The TEMP
 * triggers carry each change made on this connection, while step() copies older rows in id order,
 * starting after filledTo. The constructor compares the two tables. When they differ, ready stays
 * false until step() or fill() has gone through the whole table. The state sits behind a
 * shared_ptr, so a suspended fill can outlive the index object and still read alive.
 */
#include "app/storage/db/search_index.h"

#include "app/storage/db/db_error.h"
#include "app/storage/db/db_exec.h"

#include <sqlite3.h>

#include <QCoroTimer>
#include <QSqlDriver>
#include <chrono>

namespace {

const QString kCreate =
    QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS chat_message_fts USING fts5(content, tokenize='trigram')");

// TEMP: the file carries no trigger an older build would run. A row replaced by INSERT OR REPLACE
// fires no delete trigger, so the index row is replaced too.
const char *const kTriggers[] = {
    "CREATE TEMP TRIGGER IF NOT EXISTS chat_message_fts_insert AFTER INSERT ON main.chat_message BEGIN "
    "INSERT OR REPLACE INTO chat_message_fts (rowid, content) VALUES (new.id, new.content); END",
    "CREATE TEMP TRIGGER IF NOT EXISTS chat_message_fts_update AFTER UPDATE OF id, content ON main.chat_message "
    "BEGIN DELETE FROM chat_message_fts WHERE rowid = old.id; "
    "INSERT OR REPLACE INTO chat_message_fts (rowid, content) VALUES (new.id, new.content); END",
    "CREATE TEMP TRIGGER IF NOT EXISTS chat_message_fts_delete AFTER DELETE ON main.chat_message BEGIN "
    "DELETE FROM chat_message_fts WHERE rowid = old.id; END",
};

// An empty table gives {0, 0} through coalesce, so two empty tables compare equal and the index is
// ready at once.
std::pair<qint64, qint64> countAndNewest(const QSqlDatabase &db, const QString &table) {
    QSqlQuery q = db_exec::prepare(
        db, QStringLiteral("SELECT count(*), coalesce(max(%1), 0) FROM %2")
                .arg(table == QLatin1String("chat_message") ? QStringLiteral("id") : QStringLiteral("rowid"), table));
    db_exec::exec(q);
    q.next();
    return {q.value(0).toLongLong(), q.value(1).toLongLong()};
}

// SQLite turns autocommit off between BEGIN and its end, so 0 means a transaction is open. A
// connection without an sqlite3* handle counts as having none.
bool inTransaction(const QSqlDatabase &db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0) return false;
    sqlite3 *raw = *static_cast<sqlite3 *const *>(handle.constData());
    return raw && sqlite3_get_autocommit(raw) == 0;
}

}  // namespace

SearchIndex::SearchIndex(QSqlDatabase db) : _state(std::make_shared<State>()) {
    _state->db = db;
    db_exec::execSql(db, kCreate);
    for (const char *sql : kTriggers) db_exec::execSql(db, QString::fromLatin1(sql));
    // The size table has one row per indexed message and nothing else: counting it is cheap.
    _state->ready = countAndNewest(db, QStringLiteral("chat_message")) ==
                    countAndNewest(db, QStringLiteral("chat_message_fts_docsize"));
}

SearchIndex::~SearchIndex() {
    // A fill still under way stops at its next step and lets the connection go now.
    _state->alive = false;
    // Dropping this handle matters because a suspended fill still owns the State and would
    // otherwise keep the connection referenced.
    _state->db = QSqlDatabase();
}

// The triggers belong to chat_message, so they survive the drop. The flags change only after the
// commit, so a throw leaves them describing the old table.
void SearchIndex::reset() {
    db_exec::Transaction transaction(_state->db);
    db_exec::execSql(_state->db, QStringLiteral("DROP TABLE IF EXISTS chat_message_fts"));
    db_exec::execSql(_state->db, kCreate);
    transaction.commit();
    _state->ready = false;
    _state->filledTo = 0;
}

bool SearchIndex::step() {
    return step(*_state);
}

// With ids 1 to 4500 the calls reach 2000, 4000 and 4500, each returning true. The fourth finds
// nothing, sets ready and returns false.
bool SearchIndex::step(State &state) {
    if (state.ready) return false;
    if (inTransaction(state.db)) return true;
    db_exec::Transaction transaction(state.db);
    qint64 last = 0;
    {
        // LIMIT counts rows, not ids, so gaps don't shrink a step. The braces end this statement
        // before the writing starts.
        QSqlQuery next = db_exec::prepare(
            state.db,
            QStringLiteral("SELECT max(id) FROM (SELECT id FROM chat_message WHERE id > ? ORDER BY id LIMIT ?)"));
        next.addBindValue(state.filledTo);
        next.addBindValue(kStepRows);
        db_exec::exec(next);
        if (next.next() && !next.value(0).isNull()) last = next.value(0).toLongLong();
    }
    if (last > 0) {
        // Rows the triggers have indexed meanwhile are written again with the same text.
        QSqlQuery fill =
            db_exec::prepare(state.db, QStringLiteral("INSERT OR REPLACE INTO chat_message_fts (rowid, content) "
                                                      "SELECT id, content FROM chat_message WHERE id > ? AND id <= ?"));
        fill.addBindValue(state.filledTo);
        fill.addBindValue(last);
        db_exec::exec(fill);
    }
    transaction.commit();
    if (last == 0) {
        state.ready = true;
        return false;
    }
    // Moved only after the commit: a step that throws is repeated from the same id.
    state.filledTo = last;
    return true;
}

QCoro::Task<> SearchIndex::fill() {
    return fillSteps(_state);
}

// The by-value shared_ptr lives in the coroutine frame. alive is tested before step() because the
// destructor has cleared db by then.
QCoro::Task<> SearchIndex::fillSteps(std::shared_ptr<State> state) {
    while (state->alive && step(*state)) co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}
