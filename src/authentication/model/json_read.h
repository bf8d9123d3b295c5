#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Lenient readers of backend JSON (a member that is absent or of another type gives the fallback)
// and the compact text form it travels in.
namespace json_read {

inline QString str(const QJsonObject &o, const char *key, const QString &fallback = {}) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : fallback;
}

inline qint64 integer(const QJsonObject &o, const char *key, qint64 fallback = 0) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? static_cast<qint64>(v.toDouble()) : fallback;
}

inline bool boolean(const QJsonObject &o, const char *key, bool fallback = false) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isBool() ? v.toBool() : fallback;
}

inline QJsonObject object(const QJsonObject &o, const char *key) {
    return o.value(QLatin1String(key)).toObject();
}
inline QJsonArray array(const QJsonObject &o, const char *key) {
    return o.value(QLatin1String(key)).toArray();
}

// The object as one line of JSON text, as it is sent and stored.
inline QString compact(const QJsonObject &o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace json_read
