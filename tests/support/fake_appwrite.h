#pragma once

// An Appwrite server (1.4 wire format) on FakeHttpServer, for tests of the backend repository: the
// shared AppwriteDouble over a store in memory, with documents of any collection open to everybody,
// function executions answered by scripted handlers, and injectable HTTP errors in Appwrite's
// error shape.
//
//   FakeAppwrite appwrite;
//   QVERIFY(appwrite.start());
//   const QString uid = appwrite.addAccount("13800000000$@x", "pass1234", "13800000000");
//   appwrite.addDocument("TEST_COLLECTION_ID_LUMO_COIN", {{"userId", uid}, {"lumoCoin", 100}, {"lumoCoinVip", 50}});
//   appwrite.onFunction("Api-Key-Request", [](const FakeAppwrite::Call &) {
//       return FakeAppwrite::envelope(1, "ok", "apiKeys", QJsonArray{"sk-x"});
//   });
//   appwrite.fault("POST", "/functions/", 401, "user_unauthorized", "no");   // next matching call fails

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "support/appwrite_double.h"
#include "support/fake_http_server.h"
#include "support/memory_appwrite_store.h"

class FakeAppwrite : public QObject {
    Q_OBJECT
public:
    static inline const QString kDatabaseId = AppwriteDouble::kDatabaseId;

    using Call = AppwriteDouble::Call;
    using Execution = AppwriteDouble::Execution;
    using FunctionHandler = std::function<Execution(const Call &)>;

    // {"code", "message", member: payload} as a completed execution.
    static Execution envelope(int code, const QString &message, const QString &member = {},
                              const QJsonValue &payload = {}) {
        return AppwriteDouble::envelope(code, message, member, payload);
    }
    static Execution raw(const QJsonObject &body) { return AppwriteDouble::raw(body); }
    static Execution failed() { return AppwriteDouble::failed(); }  // the function threw: "failed", 500

    explicit FakeAppwrite(QString projectId = QStringLiteral("xingyudemoproject000"), QObject *parent = nullptr);

    bool start();
    QString endpoint() const;  // http://127.0.0.1:<port>/v1
    QString projectId() const { return _double.projectId(); }
    FakeHttpServer &server() { return _server; }

    // Accounts (the record: email, passwordHash (the password as given), name, createdAt, prefs).
    QString addAccount(const QString &email, const QString &password, const QString &name,
                       const QJsonObject &prefs = {});
    void setPrefs(const QString &userId, const QJsonObject &prefs);
    QJsonObject account(const QString &userId) const;  // {} when unknown
    QString userIdByEmail(const QString &email) const { return _double.userIdByEmail(email); }
    int activeSessions() const { return _store.count(AppwriteDouble::kSessions); }
    void expireAllSessions() { _store.clear(AppwriteDouble::kSessions); }
    void setSessionLifetimeMs(qint64 ms) { _double.setSessionLifetimeMs(ms); }

    // Documents.
    QString addDocument(const QString &collectionId, const QJsonObject &data);
    QJsonObject document(const QString &collectionId, const QString &documentId) const;
    QList<QJsonObject> documents(const QString &collectionId) const;

    // Functions.
    void onFunction(const QString &functionId, FunctionHandler handler);
    QList<Call> calls(const QString &functionId = {}) const;

    // The next `times` requests whose method matches and whose path (after /v1) starts with
    // pathPrefix fail with this status in Appwrite's error shape; status 502 sends a non-JSON body.
    void fault(const QByteArray &method, const QString &pathPrefix, int status, const QString &type,
               const QString &message, int times = 1);
    // Answers to document requests wait this long (to overlap concurrent calls).
    void setDocumentDelayMs(int ms) { _documentDelayMs = ms; }

    // Requests that reached the fake, in order, as "METHOD /path" (after /v1).
    QStringList trace() const { return _trace; }
    void clearTrace() { _trace.clear(); }

private:
    struct Fault {
        QByteArray method;
        QString prefix;
        int status;
        QString type;
        QString message;
        int times;
    };
    FakeResponse answer(const RecordedRequest &request);
    std::optional<Execution> run(const Call &call);

    FakeHttpServer _server;
    MemoryAppwriteStore _store;
    AppwriteDouble _double;
    QHash<QString, FunctionHandler> _functions;
    QList<Call> _calls;
    QList<Fault> _faults;
    QStringList _trace;
    int _documentDelayMs = 0;
};
