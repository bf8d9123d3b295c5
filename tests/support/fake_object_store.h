#pragma once

// An object-storage peer (Aliyun OSS PutObject subset) on FakeHttpServer for tests.
//
//   FakeObjectStore store;
//   QVERIFY(store.start());
//   credentials = {store.accessKeyId(), store.accessKeySecret(), store.securityToken(), "...",
//                  store.endpoint(), store.bucket()};
//   ... upload ...
//   QCOMPARE(store.object("folder/index.html"), bytes);
//   QNetworkAccessManager can GET store.publicUrl("folder/index.html") like a share link.
//
// Every PUT is checked as the service checks it, by the ObjectStoreRules the demo stack's store
// shares; scripted failures come after those checks.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "support/fake_http_server.h"

class FakeObjectStore {
public:
    FakeObjectStore();
    FakeObjectStore(const FakeObjectStore &) = delete;
    FakeObjectStore &operator=(const FakeObjectStore &) = delete;

    bool start();
    FakeHttpServer &server() { return _server; }

    // Credentials that the store accepts.
    QString accessKeyId() const { return _accessKeyId; }
    QString accessKeySecret() const { return _accessKeySecret; }
    QString securityToken() const { return _securityToken; }
    QString bucket() const { return _bucket; }
    QString endpoint() const;  // "http://127.0.0.1:<port>"
    void setSecurityToken(QString token) { _securityToken = std::move(token); }
    // Every later request is answered 403 SecurityTokenExpired.
    void setTokenExpired(bool expired) { _tokenExpired = expired; }

    // Where stored objects are served without signature (the share host): base + key.
    QString publicBaseUrl() const;

    // Scripted failures: every PUT whose key contains keyPart is refused with status and code.
    void failKeysContaining(QString keyPart, int status = 500, QString code = QStringLiteral("InternalError"));
    // The next n PUTs are refused (after the checks pass).
    void failNextPuts(int n, int status = 500, QString code = QStringLiteral("InternalError"));
    void clearFailures();

    bool contains(const QString &key) const { return _objects.contains(key); }
    QByteArray object(const QString &key) const { return _objects.value(key).bytes; }
    QByteArray contentType(const QString &key) const { return _objects.value(key).contentType; }
    QStringList keys() const;
    int acceptedPuts() const { return _acceptedPuts; }
    QList<RecordedRequest> puts() const;
    // The refusals so far, as "<status> <code>" lines (for test diagnostics).
    QStringList refusals() const { return _refusals; }

    // The V1 signature as the service computes it from a received request.
    QByteArray expectedSignature(const RecordedRequest &request) const;

private:
    struct Stored {
        QByteArray bytes;
        QByteArray contentType;
    };
    FakeResponse handlePut(const RecordedRequest &request);
    FakeResponse handleGet(const RecordedRequest &request) const;
    FakeResponse refuse(int status, const QString &code, const QString &message);

    FakeHttpServer _server;
    QString _accessKeyId = QStringLiteral("STS.FakeAccessKeyId");
    QString _accessKeySecret = QStringLiteral("fake-access-key-secret");
    QString _securityToken = QStringLiteral("CAISfakeSecurityToken");
    QString _bucket = QStringLiteral("xingyu-spells");
    bool _tokenExpired = false;
    QHash<QString, Stored> _objects;
    int _acceptedPuts = 0;
    QList<QPair<QString, QPair<int, QString>>> _keyFailures;
    int _failNext = 0;
    int _failNextStatus = 500;
    QString _failNextCode;
    QStringList _refusals;
};
