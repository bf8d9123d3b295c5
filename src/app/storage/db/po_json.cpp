/*
 * Reads single JSON fields with type checks. The require functions call their opt counterparts and
 * turn an absent value into an error, so both report a wrong type in the same way.
 */
#include "app/storage/db/po_json.h"

#include <limits>
#include <stdexcept>

namespace po_json {

namespace {
[[noreturn]] void fail(const char *record, const char *key, const char *what) {
    throw std::invalid_argument(std::string(record) + ": \"" + key + "\" " + what);
}
}  // namespace

std::optional<qint64> optInt(const QJsonObject &json, const char *key, const char *record) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isDouble()) fail(record, key, "is not an integer");
    const qint64 n = v.toInteger(std::numeric_limits<qint64>::min());
    // The minimum is also what toInteger returns for a non-integral number, so the double tells
    // the two apart. 2.5 gives the minimum but differs from it as a double and fails; a stored
    // minimum compares equal and is returned.
    if (n == std::numeric_limits<qint64>::min() && v.toDouble() != static_cast<double>(n))
        fail(record, key, "is not an integer");
    return n;
}

std::optional<QString> optText(const QJsonObject &json, const char *key, const char *record) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) fail(record, key, "is not a text");
    return v.toString();
}

qint64 requireInt(const QJsonObject &json, const char *key, const char *record) {
    const auto n = optInt(json, key, record);
    if (!n) fail(record, key, "is missing");
    return *n;
}

QString requireText(const QJsonObject &json, const char *key, const char *record) {
    auto s = optText(json, key, record);
    if (!s) fail(record, key, "is missing");
    return *s;
}

qint64 requireId(const QJsonObject &json, const char *record) {
    // isNull is false for a missing key, so that case goes on to requireInt and throws.
    if (json.value(QLatin1String("id")).isNull()) return -1;
    return requireInt(json, "id", record);
}

}  // namespace po_json
