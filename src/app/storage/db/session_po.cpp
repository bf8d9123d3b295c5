/*
 * Converts session records to and from JSON, with po_json doing the null and type checks.
 */
#include "app/storage/db/session_po.h"

#include "app/storage/db/po_json.h"

namespace {
constexpr const char *kRecord = "SessionPo";
}

const QStringList &SessionPo::jsonKeys() {
    static const QStringList keys{"id", "title", "description", "create_at"};
    return keys;
}

QJsonObject SessionPo::toJson() const {
    return QJsonObject{
        {"id", po_json::idValue(id)},
        {"title", title},
        {"description", description},
        {"create_at", createAt},
    };
}

SessionPo SessionPo::fromJson(const QJsonObject &json) {
    using namespace po_json;
    SessionPo po;
    // Unlike MessagePo, no key here has a default, so the first missing or mistyped one throws.
    // Only id may be null.
    po.id = requireId(json, kRecord);
    po.title = requireText(json, "title", kRecord);
    po.description = requireText(json, "description", kRecord);
    po.createAt = requireInt(json, "create_at", kRecord);
    return po;
}
