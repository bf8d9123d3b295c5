#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <QCoroTask>
#include <chrono>

#include "authentication/repository/appwrite_exception.h"

class QNetworkAccessManager;

struct AppwriteExecution {
    QString id;
    QString status;  // "completed", "failed", "waiting", "processing"
    int statusCode = 0;
    QString response;  // the function's response text
};

struct AppwriteDocumentList {
    int total = 0;
    QList<QJsonObject> documents;  // attributes at top level beside "$id" and the other system keys
};

struct AppwriteUser {
    QString id;
    QString name;
    QString email;
    QJsonObject prefs;
};

struct AppwriteSession {
    QString id;
    QString userId;
    QString expire;  // ISO-8601
};

// A small client of the Appwrite REST API for the calls the app makes: function executions,
// document list and update, and the account service.
//
// Wire format: the 1.4 one, announced on every request with X-Appwrite-Response-Format so newer
// servers translate. No Origin header is sent (a native client has no registered origin).
// The login session is the a_session_<project> cookie value, taken from Set-Cookie (or the
// X-Fallback-Cookies header) of the session-creating call and sent back verbatim as a Cookie
// header. Qt's own cookie jar is bypassed so a removed session never lingers. The caller persists
// sessionSecret() (it is a credential: encrypted, never logged).
class AppwriteClient : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kResponseFormat = "1.4.0";

    explicit AppwriteClient(QObject *parent = nullptr);
    ~AppwriteClient() override;

    void setEndpoint(const QString &endpoint);  // including "/v1"
    void setProject(const QString &projectId);

    QString sessionSecret() const { return _session; }
    void setSessionSecret(const QString &value) { _session = value; }
    void clearSession() { _session.clear(); }

    // Functions.
    QCoro::Task<AppwriteExecution> createExecution(QString functionId, QString data);

    // Databases.
    static QString queryEqual(const QString &attribute, const QString &value);
    static QString queryLimit(int limit);
    QCoro::Task<AppwriteDocumentList> listDocuments(QString databaseId, QString collectionId, QStringList queries);
    QCoro::Task<QJsonObject> updateDocument(QString databaseId, QString collectionId, QString documentId,
                                            QJsonObject data);

    // Account service.
    QCoro::Task<AppwriteUser> createAccount(QString userId, QString email, QString password, QString name);
    QCoro::Task<AppwriteSession> createEmailSession(QString email, QString password);
    QCoro::Task<AppwriteUser> getAccount();
    QCoro::Task<AppwriteSession> getSession(QString sessionId);
    QCoro::Task<QJsonObject> getPrefs();
    QCoro::Task<AppwriteUser> updateName(QString name);
    QCoro::Task<> deleteSession(QString sessionId);

private:
    struct Reply {
        int status = 0;
        QByteArray body;
        QByteArray sessionCookie;
    };
    QCoro::Task<Reply> _call(QByteArray method, QString path, QString encodedQuery, QJsonObject body);
    QCoro::Task<QJsonObject> _callJson(QByteArray method, QString path, QString encodedQuery, QJsonObject body);
    QString _cookieName() const { return QStringLiteral("a_session_") + _project; }

    QNetworkAccessManager *_nam;
    QString _endpoint;
    QString _project;
    QString _session;
    std::chrono::milliseconds _timeout{20000};  // per transfer
};
