/*
 * Declares a store whose records live in a hash of lists and vanish with the object, so each test
 * can start from an empty one.
 */
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include "support/appwrite_store.h"

// An AppwriteStore in memory, for tests: identifiers count up (00000000000000000001, ...).
class MemoryAppwriteStore : public AppwriteStore {
public:
    void put(const QString &kind, const QString &id, const QJsonObject &record) override;
    QJsonObject get(const QString &kind, const QString &id) const override;
    void remove(const QString &kind, const QString &id) override;
    QList<QJsonObject> all(const QString &kind) const override;
    QJsonObject findBy(const QString &kind, const QString &member, const QString &value,
                       QString *id = nullptr) const override;
    QString newId() override;

    int count(const QString &kind) const { return int(_records.value(kind).size()); }
    // Drops the records only; the serial runs on, so identifiers given out earlier are not issued
    // again.
    void clear(const QString &kind) { _records.remove(kind); }

private:
    // Per kind, (id, record) in the order first put.
    QHash<QString, QList<QPair<QString, QJsonObject>>> _records;
    // Raised before use, so 0 is never given out.
    int _serial = 0;
};
