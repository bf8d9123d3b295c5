#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include "support/appwrite_store.h"

// The demo stack's whole state: JSON records by kind and id in one SQLite file, written through on
// every change so a restart keeps accounts, coins, keys, objects and logs. It is the store of the
// stack's Appwrite double too.
class DevStore : public AppwriteStore {
public:
    DevStore() = default;
    ~DevStore() override;
    DevStore(const DevStore &) = delete;
    DevStore &operator=(const DevStore &) = delete;

    // Opens (or creates) DIR/devstack.db; an empty dir keeps everything in memory. False on failure.
    bool open(const QString &dataDir);

    void put(const QString &kind, const QString &id, const QJsonObject &record) override;
    QJsonObject get(const QString &kind, const QString &id) const override;  // {} when absent
    bool contains(const QString &kind, const QString &id) const override;
    void remove(const QString &kind, const QString &id) override;
    // Records of a kind in insertion order.
    QList<QJsonObject> all(const QString &kind) const override;
    // The first record of a kind whose member equals value.
    QJsonObject findBy(const QString &kind, const QString &member, const QString &value,
                       QString *id = nullptr) const override;

    // Raw blobs (objects of the object store).
    void putBlob(const QString &key, const QByteArray &bytes, const QByteArray &contentType);
    bool blob(const QString &key, QByteArray *bytes, QByteArray *contentType) const;

    // A fresh identifier (20 lower-case hex digits), unique for this file.
    QString newId() override;

private:
    QString _connection;
};
