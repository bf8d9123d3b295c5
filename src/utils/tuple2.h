#pragma once

#include <QJsonObject>
#include <QString>

// A pair of texts; page generation stores (directory, entry file) in it.
struct Tuple2 {
    QString item1;
    QString item2;

    QJsonObject toJson() const;
    static Tuple2 fromJson(const QJsonObject &json);  // a missing key gives ""
    QString toString() const;
    bool operator==(const Tuple2 &) const = default;
};
