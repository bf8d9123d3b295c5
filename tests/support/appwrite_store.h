#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// Where an Appwrite double keeps its state: JSON records by kind and id, listed in the order they
// were first put. The tests keep them in memory (MemoryAppwriteStore), the demo stack in SQLite.
//   kinds of the double: "accounts" (id: user id), "sessions" (id: digest of the secret),
//   "doc:<collection>" (id: document id)
class AppwriteStore {
public:
    virtual ~AppwriteStore() = default;

    virtual void put(const QString &kind, const QString &id, const QJsonObject &record) = 0;
    virtual QJsonObject get(const QString &kind, const QString &id) const = 0;  // {} when absent
    virtual bool contains(const QString &kind, const QString &id) const { return !get(kind, id).isEmpty(); }
    virtual void remove(const QString &kind, const QString &id) = 0;
    virtual QList<QJsonObject> all(const QString &kind) const = 0;
    // The first record of a kind whose member equals value (compared as text).
    virtual QJsonObject findBy(const QString &kind, const QString &member, const QString &value,
                               QString *id = nullptr) const = 0;
    // A fresh identifier of 20 characters, unique in this store.
    virtual QString newId() = 0;
};

// Who may read and change which documents, and what an account starts with. The default is a
// project without permissions: every collection exists and everybody may do everything.
class AppwriteRules {
public:
    virtual ~AppwriteRules() = default;

    virtual bool collectionExists(const QString &) const { return true; }
    // Listing a collection at all; a guest's userId is "".
    virtual bool mayList(const QString &, const QString &) const { return true; }
    virtual bool mayRead(const QString &, const QJsonObject &, const QString &) const { return true; }
    virtual bool mayUpdate(const QString &, const QJsonObject &, const QString &) const { return true; }
    // An attribute a client may write (system attributes "$…" never are).
    virtual bool mayWrite(const QString &, const QString &) const { return true; }
    // After an account was created (the real backend's triggers run here).
    virtual void accountCreated(const QString &) {}
};
