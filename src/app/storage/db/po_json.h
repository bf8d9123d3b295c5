#pragma once

// Typed reads of the row records' JSON form, shared by MessagePo and SessionPo.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace po_json {

// The integer at key, nullopt when the key is missing or null; throws std::invalid_argument when
// the value is not an integral number.
std::optional<qint64> optInt(const QJsonObject &json, const char *key, const char *record);
std::optional<QString> optText(const QJsonObject &json, const char *key, const char *record);

// The same, but a missing or null value is an error too.
qint64 requireInt(const QJsonObject &json, const char *key, const char *record);
QString requireText(const QJsonObject &json, const char *key, const char *record);

// "id" as idValue writes it: a number, or null for -1 (not yet stored). Missing is an error.
qint64 requireId(const QJsonObject &json, const char *record);

inline QJsonValue idValue(qint64 id) {
    return id == -1 ? QJsonValue(QJsonValue::Null) : QJsonValue(id);
}

}  // namespace po_json
