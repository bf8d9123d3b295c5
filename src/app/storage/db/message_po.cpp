/*
 * Creates message records and converts them to and from JSON. Writing builds on toJsonNoId, with
 * toJson adding the id, and reading goes through the typed po_json helpers, which throw on the
 * first bad field.
 */
#include "app/storage/db/message_po.h"

#include "app/storage/db/po_json.h"

namespace {
constexpr const char *kRecord = "MessagePo";
}

// Values has no id, so the record keeps the initial -1 and gets its number on insert. The texts
// are moved out of the by-value argument, not copied.
MessagePo MessagePo::i(Values values, qint64 nowMs) {
    MessagePo po;
    po.content = std::move(values.content);
    po.cost = values.cost;
    po.extraJson = std::move(values.extraJson);
    po.generateId = std::move(values.generateId);
    po.multiple = values.multiple;
    po.realContext = std::move(values.realContext);
    po.sessionId = values.sessionId;
    po.subType = values.subType;
    po.type = values.type;
    po.createAt = nowMs;
    return po;
}

const QStringList &MessagePo::jsonKeys() {
    static const QStringList keys{"id",       "content",  "create_at",    "cost",       "session_id", "type",
                                  "multiple", "sub_type", "real_context", "extra_json", "generate_id"};
    return keys;
}

QJsonObject MessagePo::toJson() const {
    QJsonObject json = toJsonNoId();
    // id is the one field that may become null, so idValue handles it apart from the plain values.
    json.insert(QStringLiteral("id"), po_json::idValue(id));
    return json;
}

QJsonObject MessagePo::toJsonNoId() const {
    // bindNoId in the DAO follows the order of this list; a new field has to be added in both
    // places.
    return QJsonObject{
        {"content", content},
        {"create_at", createAt},
        {"cost", cost},
        {"session_id", sessionId},
        {"type", type},
        {"multiple", multiple},
        {"sub_type", subType},
        {"real_context", realContext},
        {"extra_json", extraJson},
        {"generate_id", generateId},
    };
}

MessagePo MessagePo::fromJson(const QJsonObject &json) {
    using namespace po_json;
    MessagePo po;
    // A failure leaves by exception, so no partly filled record is returned.
    po.id = requireId(json, kRecord);
    po.cost = static_cast<int>(requireInt(json, "cost", kRecord));
    po.sessionId = requireInt(json, "session_id", kRecord);
    po.content = requireText(json, "content", kRecord);
    po.createAt = requireInt(json, "create_at", kRecord);
    po.type = static_cast<int>(requireInt(json, "type", kRecord));
    // value_or covers a missing key and a null alike. A present value of the wrong type still
    // throws.
    po.multiple = static_cast<int>(optInt(json, "multiple", kRecord).value_or(1));
    po.subType = static_cast<int>(optInt(json, "sub_type", kRecord).value_or(0));
    po.realContext = optText(json, "real_context", kRecord).value_or(QStringLiteral(""));
    po.extraJson = optText(json, "extra_json", kRecord).value_or(QStringLiteral(""));
    po.generateId = optText(json, "generate_id", kRecord).value_or(QStringLiteral(""));
    return po;
}
