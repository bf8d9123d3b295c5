/*
 * Keeps records as lists of id and record pairs, one list per kind, and searches them from the
 * front. Lists are small in tests, and their order makes all() and findBy() repeatable. A lookup
 * that finds nothing returns an empty object.
 */
#include "support/memory_appwrite_store.h"

#include <QJsonValue>
#include <QVariant>

void MemoryAppwriteStore::put(const QString &kind, const QString &id, const QJsonObject &record) {
    QList<QPair<QString, QJsonObject>> &records = _records[kind];
    for (auto &[key, value] : records) {
        if (key != id) continue;
        value = record;  // an update keeps its place
        return;
    }
    records.append({id, record});
}

QJsonObject MemoryAppwriteStore::get(const QString &kind, const QString &id) const {
    for (const auto &[key, value] : _records.value(kind))
        if (key == id) return value;
    return {};
}

void MemoryAppwriteStore::remove(const QString &kind, const QString &id) {
    // find() is used rather than operator[], which would create an entry for an unknown kind.
    const auto it = _records.find(kind);
    if (it == _records.end()) return;
    it->removeIf([&id](const QPair<QString, QJsonObject> &r) { return r.first == id; });
}

QList<QJsonObject> MemoryAppwriteStore::all(const QString &kind) const {
    QList<QJsonObject> out;
    for (const auto &[key, value] : _records.value(kind)) out.append(value);
    return out;
}

QJsonObject MemoryAppwriteStore::findBy(const QString &kind, const QString &member, const QString &value,
                                        QString *id) const {
    for (const auto &[key, record] : _records.value(kind)) {
        const QJsonValue v = record.value(member);
        // Skipped so that an empty search value does not match a record without the member.
        if (v.isUndefined() || v.isNull()) continue;
        // Values are compared as text, so the number 7 is found by "7". *id is written only on a
        // match.
        if ((v.isString() ? v.toString() : v.toVariant().toString()) != value) continue;
        if (id) *id = key;
        return record;
    }
    return {};
}

QString MemoryAppwriteStore::newId() {
    return QStringLiteral("%1").arg(++_serial, 20, 10, QLatin1Char('0'));
}
