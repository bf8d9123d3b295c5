#pragma once

#include <QJsonObject>
#include <QString>

// A coin document as the refill function reports it.
struct LumoCoinModel {
    QString documentId;
    qint64 dayLumoCoin = 0;
    qint64 vipLumoCoin = 0;
    bool isFull = false;  // this very call refilled the free coins

    static LumoCoinModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const LumoCoinModel &) const = default;
};
