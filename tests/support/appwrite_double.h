#pragma once

// The Appwrite server (1.4) as the app's client and the official SDKs speak to it, shared by the
// tests' FakeAppwrite and the demo stack: the account service with e-mail sessions (a cookie, the
// fallback-cookie header or X-Appwrite-Session), the documents of one database with
// equal/limit/offset/orderAsc/orderDesc queries in form encoding, function executions (synchronous
// 201, asynchronous 202 "waiting", polled by id; 1.3 field names for a response format below
// 1.4.0), and Appwrite's error bodies. State lives in an AppwriteStore; who may see what is an AppwriteRules; the
// functions are whatever the owner runs for an execution. Session secrets are kept only as their digests.

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

#include "support/appwrite_store.h"
#include "support/fake_http_server.h"

class AppwriteDouble {
public:
    static inline const QString kDatabaseId = QStringLiteral("TEST_DATABASE_ID");
    static inline const QString kAccounts = QStringLiteral("accounts");
    static inline const QString kSessions = QStringLiteral("sessions");
    static inline const QString kExecutions = QStringLiteral("executions");
    static QString documentKind(const QString &collection) { return QStringLiteral("doc:") + collection; }

    // One execution of a function.
    struct Call {
        QString functionId;
        QJsonObject input;  // the execution's body text parsed ({} when not JSON)
        QString inputText;
        QString userId;  // the caller's session user, "" for a guest
    };
    // What the function answered: "completed" with its status code and body, or "failed".
    struct Execution {
        QString status = QStringLiteral("completed");
        int statusCode = 200;
        QString body;
    };
    // The execution of a function, or nothing for a function that does not exist.
    using FunctionRunner = std::function<std::optional<Execution>(const Call &)>;

    // {"code", "message", member: payload} as a completed execution.
    static Execution envelope(int code, const QString &message, const QString &member = {},
                              const QJsonValue &payload = {});
    static Execution raw(const QJsonObject &body);
    static Execution failed();  // the function threw: "failed", 500, empty body

    struct Options {
        QString projectId{};
        std::function<qint64()> nowMs{};  // the server's clock; the machine's when unset
        // How a password is kept in the account record ("passwordHash") and checked; as given
        // when unset.
        std::function<QString(const QString &password)> keepPassword{};
        std::function<bool(const QString &kept, const QString &password)> passwordMatches{};
        QJsonObject newAccountPrefs{};
        qint64 sessionLifetimeMs = 365LL * 24 * 3600 * 1000;
        // Refuse what the app's client never sends: another response format, or an Origin header.
        bool strictClient = false;
    };

    AppwriteDouble(AppwriteStore *store, Options options, AppwriteRules *rules = nullptr);

    // The answer to any request under /v1.
    FakeResponse answer(const RecordedRequest &request);
    static FakeResponse error(int status, const QString &type, const QString &message);

    void setFunctionRunner(FunctionRunner runner) { _functions = std::move(runner); }
    void setSessionLifetimeMs(qint64 ms) { _options.sessionLifetimeMs = ms; }
    const QString &projectId() const { return _options.projectId; }

    // An account as registration makes it (and the rules' triggers); its user id.
    QString createAccount(const QString &email, const QString &password, const QString &name, const QJsonObject &prefs);
    QString userIdByEmail(const QString &email) const;
    // The user of the request's session cookie, "" for a guest or an expired session.
    QString callerUserId(const RecordedRequest &request) const;

private:
    QString callerSecretDigest(const RecordedRequest &request) const;
    qint64 nowMs() const;
    FakeResponse accountRoute(const RecordedRequest &request, const QString &path);
    FakeResponse createSession(const QJsonObject &body);
    FakeResponse sessionRoute(const RecordedRequest &request, const QString &path, const QString &userId);
    FakeResponse documentRoute(const RecordedRequest &request, const QStringList &parts);
    FakeResponse listDocuments(const RecordedRequest &request, const QString &collection, const QString &userId);
    FakeResponse updateDocument(const RecordedRequest &request, const QString &collection, const QString &id,
                                const QString &userId);
    FakeResponse functionRoute(const RecordedRequest &request, const QString &functionId);
    FakeResponse getExecution(const RecordedRequest &request, const QString &functionId, const QString &executionId);
    static QJsonObject asFormat13(QJsonObject execution);
    // Whether the request's X-Appwrite-Response-Format is older than major.minor.
    static bool olderFormat(const RecordedRequest &request, int major, int minor);
    QJsonObject userJson(const QString &userId) const;

    AppwriteStore *_store;
    Options _options;
    AppwriteRules _openRules;
    AppwriteRules *_rules;
    FunctionRunner _functions;
};
