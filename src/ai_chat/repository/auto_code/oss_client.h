#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QCoroTask>
#include <chrono>
#include <stdexcept>

class QNetworkAccessManager;

#include "authentication/model/aliyun_oss_model.h"

// Temporary object-storage credentials as the backend hands them out. The endpoint is a host
// ("oss-cn-hangzhou.aliyuncs.com", HTTPS) or an address with scheme and port (local stacks).
using OssCredentials = AliyunOSSModel;

// Upload-callback description. OSS treats an empty address as "no callback", so the two callback
// headers are left out then.
struct OssCallback {
    QString url;
    QString body;
    QString bodyType = QStringLiteral("application/json");
    QJsonObject variables;  // keys "x:..."
};

class OssError : public std::runtime_error {
public:
    OssError(int status, QString code, QString message)
        : std::runtime_error(QStringLiteral("object storage %1 %2: %3").arg(status).arg(code, message).toStdString()),
          _status(status),
          _code(std::move(code)) {}
    int status() const { return _status; }  // 0 when no answer arrived
    QString code() const { return _code; }

private:
    int _status;
    QString _code;
};

// A PutObject client of the object-storage service: virtual-hosted bucket address, V1 signature
// (HMAC-SHA1) over the temporary credentials with x-oss-security-token.
class OssClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{5000};

    explicit OssClient(QObject *parent = nullptr);
    ~OssClient() override;

    void init(OssCredentials credentials);

    // One object from bytes, ACL private, storage class Standard, overwriting allowed. Throws OssError.
    QCoro::Task<> putObject(QString key, QByteArray bytes, QString contentType, OssCallback callback = {});
    QCoro::Task<> putObjectFromFile(QString key, QString filePath, OssCallback callback = {});

    // ---- wire helpers, shared with the fake store of the tests ----
    static QString contentTypeFor(const QString &fileName);
    // Base64(HMAC-SHA1(secret, stringToSign)).
    static QByteArray sign(const QByteArray &secret, const QByteArray &stringToSign);
    // VERB, Content-MD5, Content-Type, Date, the sorted x-oss-* lines and /bucket/key.
    static QByteArray stringToSign(const QByteArray &verb, const QByteArray &contentMd5, const QByteArray &contentType,
                                   const QByteArray &date, const QList<QPair<QByteArray, QByteArray>> &headers,
                                   const QString &bucket, const QString &key);
    static QByteArray httpDate(const QDateTime &utc);

private:
    OssCredentials _credentials;
    bool _initialised = false;
    QNetworkAccessManager *_nam;
};
