/*
 * Converts the pair to and from a JSON object whose two keys must match in both directions for a
 * round trip.
 */
#include "utils/tuple2.h"

QJsonObject Tuple2::toJson() const {
    return QJsonObject{{QStringLiteral("item1"), item1}, {QStringLiteral("item2"), item2}};
}

Tuple2 Tuple2::fromJson(const QJsonObject &json) {
    // A non-string value also reads as "".
    return Tuple2{json.value(QStringLiteral("item1")).toString(), json.value(QStringLiteral("item2")).toString()};
}

QString Tuple2::toString() const {
    return QStringLiteral("Tuple2{item1: ") + item1 + QStringLiteral(", item2: ") + item2 + QStringLiteral("}");
}
