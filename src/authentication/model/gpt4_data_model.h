#pragma once

#include <QJsonObject>
#include <QString>

// The GPT-4 routing record of the newer key request: the key, the two base URLs and the limits.
struct GPT4DataModel {
    QString key;
    QString url;
    QString securityUrl;
    qint64 type = -1;
    qint64 lumoCoinTotalLimit = -1;
    qint64 lumoCoinLimit = -1;
    qint64 lumoCoinVipLimit = -1;

    static GPT4DataModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const GPT4DataModel &) const = default;
};
