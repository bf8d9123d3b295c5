#pragma once

#include <QJsonObject>
#include <QString>

// Temporary object-storage credentials for page upload. Holds secrets: never log it.
struct AliyunOSSModel {
    QString accessKeyId;
    QString accessKeySecret;
    QString securityToken;
    QString expiration;  // ISO-8601 date-time
    QString ossEndpoint;
    QString bucketName;

    static AliyunOSSModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const AliyunOSSModel &) const = default;
};
