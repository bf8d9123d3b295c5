/*
 * Keeps JSON records and binary blobs in SQLite through Qt's SQL module. open() registers a
 * connection under a generated name and creates the tables; the other methods find that connection
 * by name, so open() has to succeed before they are of use. Records are rows keyed by kind and id,
 * with a seq number that fixes their order, and blobs live in a table of their own. A statement
 * that fails at run time is logged and then looks to the caller like a missing row or a write that
 * did nothing. newId() reserves its ids in the same records table.
 */
#include "dev_store.h"

#include <QDir>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "stack_log.h"

namespace {

// The false keeps Qt from opening a closed connection as a side effect of the lookup; opening is
// left to open().
QSqlDatabase db(const QString &connection) {
    return QSqlDatabase::database(connection, false);
}

bool exec(QSqlQuery &q) {
    if (q.exec()) return true;
    qCWarning(lcDevstack).noquote() << "store statement failed:" << q.lastError().text();
    return false;
}

}  // namespace

// An empty name means open() was never called. The handle from db() is a temporary that dies with
// its statement, because removeDatabase() needs the connection to have no handle or query left.
DevStore::~DevStore() {
    if (_connection.isEmpty()) return;
    db(_connection).close();
    QSqlDatabase::removeDatabase(_connection);
}

bool DevStore::open(const QString &dataDir) {
    // addDatabase() replaces a connection of the same name, so a fresh UUID lets several stores
    // live side by side in one process.
    _connection = QStringLiteral("devstack-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connection);
    if (dataDir.isEmpty()) {
        d.setDatabaseName(QStringLiteral(":memory:"));
    } else {
        if (!QDir().mkpath(dataDir)) return false;
        d.setDatabaseName(QDir(dataDir).filePath(QStringLiteral("devstack.db")));
    }
    if (!d.open()) {
        qCWarning(lcDevstack).noquote() << "cannot open the store:" << d.lastError().text();
        return false;
    }
    QSqlQuery q(d);
    // The chain stops at the first statement that fails and open() returns false; the destructor
    // still closes the connection then. IF NOT EXISTS lets a file from an earlier run open with
    // its rows intact.
    return q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS records (kind TEXT NOT NULL, id TEXT NOT NULL, "
                                 "json TEXT NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY (kind, id))")) &&
           q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS blobs (key TEXT PRIMARY KEY, bytes BLOB NOT NULL, "
                                 "content_type TEXT NOT NULL)")) &&
           q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
}

// seq counts across kinds: if the highest is 7, the next new record gets 8 whatever its kind, and
// IFNULL makes the first one 1.
void DevStore::put(const QString &kind, const QString &id, const QJsonObject &record) {
    QSqlQuery q(db(_connection));
    // An update keeps the record's place in the order of its kind.
    q.prepare(
        QStringLiteral("INSERT INTO records (kind, id, json, seq) VALUES (?, ?, ?, "
                       "(SELECT IFNULL(MAX(seq), 0) + 1 FROM records)) "
                       "ON CONFLICT (kind, id) DO UPDATE SET json = excluded.json"));
    q.addBindValue(kind);
    q.addBindValue(id);
    q.addBindValue(QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
    exec(q);
}

QJsonObject DevStore::get(const QString &kind, const QString &id) const {
    QSqlQuery q(db(_connection));
    q.prepare(QStringLiteral("SELECT json FROM records WHERE kind = ? AND id = ?"));
    q.addBindValue(kind);
    q.addBindValue(id);
    if (!exec(q) || !q.next()) return {};
    return QJsonDocument::fromJson(q.value(0).toString().toUtf8()).object();
}

// get() gives {} for a missing record, so a record stored without members counts as absent here
// too.
bool DevStore::contains(const QString &kind, const QString &id) const {
    return !get(kind, id).isEmpty();
}

void DevStore::remove(const QString &kind, const QString &id) {
    QSqlQuery q(db(_connection));
    q.prepare(QStringLiteral("DELETE FROM records WHERE kind = ? AND id = ?"));
    q.addBindValue(kind);
    q.addBindValue(id);
    exec(q);
}

QList<QJsonObject> DevStore::all(const QString &kind) const {
    QSqlQuery q(db(_connection));
    q.prepare(QStringLiteral("SELECT json FROM records WHERE kind = ? ORDER BY seq"));
    q.addBindValue(kind);
    QList<QJsonObject> out;
    if (!exec(q)) return out;
    while (q.next()) out.append(QJsonDocument::fromJson(q.value(0).toString().toUtf8()).object());
    return out;
}

QJsonObject DevStore::findBy(const QString &kind, const QString &member, const QString &value, QString *id) const {
    QSqlQuery q(db(_connection));
    q.prepare(
        QStringLiteral("SELECT id, json FROM records WHERE kind = ? AND json_extract(json, ?) = ? ORDER BY seq "
                       "LIMIT 1"));
    q.addBindValue(kind);
    // The quotes make the whole member one name: a.b becomes $."a.b" and is not read as b inside
    // a. The value is bound as text and SQLite converts neither side, so a number 5 in the JSON
    // does not match "5".
    q.addBindValue(QStringLiteral("$.\"") + member + u'"');
    q.addBindValue(value);
    if (!exec(q) || !q.next()) return {};
    // Written only on a hit; after a miss the caller's id keeps its old value.
    if (id) *id = q.value(0).toString();
    return QJsonDocument::fromJson(q.value(1).toString().toUtf8()).object();
}

void DevStore::putBlob(const QString &key, const QByteArray &bytes, const QByteArray &contentType) {
    QSqlQuery q(db(_connection));
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO blobs (key, bytes, content_type) VALUES (?, ?, ?)"));
    q.addBindValue(key);
    q.addBindValue(bytes);
    q.addBindValue(QString::fromLatin1(contentType));
    exec(q);
}

// The outputs are set only when the key exists, and must not be null then.
bool DevStore::blob(const QString &key, QByteArray *bytes, QByteArray *contentType) const {
    QSqlQuery q(db(_connection));
    q.prepare(QStringLiteral("SELECT bytes, content_type FROM blobs WHERE key = ?"));
    q.addBindValue(key);
    if (!exec(q) || !q.next()) return false;
    *bytes = q.value(0).toByteArray();
    *contentType = q.value(1).toString().toLatin1();
    return true;
}

QString DevStore::newId() {
    QString id;
    do {
        // Shifting 64 random bits by 4 leaves 60, at most 15 hex digits, and 20 more bits give the
        // other 5. Padding keeps the length at 20: 0x1f in the second part becomes 0001f.
        id = QString::number(QRandomGenerator::global()->generate64() >> 4, 16).rightJustified(15, u'0') +
             QString::number(QRandomGenerator::global()->bounded(0x100000), 16).rightJustified(5, u'0');
    } while (!get(QStringLiteral("ids"), id).isEmpty());
    // Storing the id is what makes it taken: the loop above checks this kind, so a later call
    // cannot hand out the same one.
    put(QStringLiteral("ids"), id, QJsonObject{{"id", id}});
    return id;
}
