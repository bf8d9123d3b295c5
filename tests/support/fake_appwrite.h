#pragma once

// An Appwrite server (1.4 wire format) on FakeHttpServer, for tests of the backend repository:
// accounts with e-mail sessions kept in a cookie, documents of any collection of one database,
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

#include "support/fake_http_server.h"

class FakeAppwrite : public QObject {
    Q_OBJECT
public:
    static inline const QString kDatabaseId = QStringLiteral("TEST_DATABASE_ID");

    struct Call {
        QString functionId;
        QJsonObject input;  // the execution's body text parsed ({} when not JSON)
        QString inputText;
        QString userId;  // the caller's session user, "" for a guest
    };
    struct Execution {
        QString status = QStringLiteral("completed");
        int statusCode = 200;
        QString body;
    };
    using FunctionHandler = std::function<Execution(const Call &)>;

    // {"code", "message", member: payload} as a completed execution.
    static Execution envelope(int code, const QString &message, const QString &member = {},
                              const QJsonValue &payload = {});
    static Execution raw(const QJsonObject &body);
    static Execution failed();  // the function threw: "failed", 500, empty body

    explicit FakeAppwrite(QString projectId = QStringLiteral("xingyudemoproject000"), QObject *parent = nullptr);

    bool start();
    QString endpoint() const;  // http://127.0.0.1:<port>/v1
    QString projectId() const { return _projectId; }
    FakeHttpServer &server() { return _server; }

    // Accounts.
    QString addAccount(const QString &email, const QString &password, const QString &name,
                       const QJsonObject &prefs = {});
    void setPrefs(const QString &userId, const QJsonObject &prefs);
    QJsonObject account(const QString &userId) const;  // {} when unknown
    QString userIdByEmail(const QString &email) const;
    int activeSessions() const { return _sessions.size(); }
    void expireAllSessions() { _sessions.clear(); }
    void setSessionLifetimeMs(qint64 ms) { _sessionLifetimeMs = ms; }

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
    struct Session {
        QString id;
        QString userId;
        qint64 expireMs = 0;
    };
    struct Fault {
        QByteArray method;
        QString prefix;
        int status;
        QString type;
        QString message;
        int times;
    };
    FakeResponse answer(const RecordedRequest &request);
    FakeResponse error(int status, const QString &type, const QString &message) const;
    QString callerUserId(const RecordedRequest &request) const;
    QString callerSecret(const RecordedRequest &request) const;
    FakeResponse accountRoute(const RecordedRequest &request, const QString &path);
    FakeResponse documentRoute(const RecordedRequest &request, const QStringList &parts);
    FakeResponse functionRoute(const RecordedRequest &request, const QString &functionId);
    QJsonObject userJson(const QString &userId) const;
    QJsonObject sessionJson(const Session &session, bool current) const;
    QString newId();

    FakeHttpServer _server;
    QString _projectId;
    QHash<QString, QJsonObject> _accounts;  // userId -> {email, password, name, prefs}
    QHash<QString, Session> _sessions;      // secret -> session
    QHash<QString, QList<QJsonObject>> _collections;
    QHash<QString, FunctionHandler> _functions;
    QList<Call> _calls;
    QList<Fault> _faults;
    QStringList _trace;
    int _documentDelayMs = 0;
    qint64 _sessionLifetimeMs = 365LL * 24 * 3600 * 1000;
    int _serial = 0;
};
