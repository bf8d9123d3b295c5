/*
 * Turns a message into its table row and back. The plain fields are copied one by one; the
 * reasoning has no column, so withReasoning folds it into the extra JSON on the way out and
 * takeReasoning unfolds it on the way in. The two are inverses and share the key names, so a
 * change to one needs the matching change in the other, or stored rows lose their reasoning.
 */
#include "ai_chat/model/message_po_mapping.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

const QString kReasoningKey = QStringLiteral("reasoning");
const QString kReasoningMsKey = QStringLiteral("reasoningMs");
const QString kExtraKey = QStringLiteral("extra");

QString compact(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Extra text "abc" with reasoning "r" and 1200 ms gives
// {"extra":"abc","reasoning":"r","reasoningMs":1200}. Without reasoning the text is returned
// unparsed, so its spacing and key order survive.
QString withReasoning(const Message &message) {
    if (message.reasoning.isEmpty()) return message.extraJson;
    QJsonObject object;
    if (!message.extraJson.isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(message.extraJson.toUtf8());
        if (doc.isObject())
            object = doc.object();
        else
            object.insert(kExtraKey, message.extraJson);
    }
    object.insert(kReasoningKey, message.reasoning);
    if (message.reasoningMs > 0) object.insert(kReasoningMsKey, message.reasoningMs);
    return compact(object);
}

// Takes the reasoning out of a stored extra_json into the message.
void takeReasoning(const QString &extraJson, Message &m) {
    // Set first, so that each early return below leaves the stored text whole.
    m.extraJson = extraJson;
    // A cheap text search spares rows without the key a JSON parse; a hit proves nothing yet, as
    // the word may stand in a nested value.
    if (!extraJson.contains(QLatin1String("\"reasoning\""))) return;
    const QJsonDocument doc = QJsonDocument::fromJson(extraJson.toUtf8());
    if (!doc.isObject()) return;
    QJsonObject object = doc.object();
    const QJsonValue reasoning = object.value(kReasoningKey);
    if (!reasoning.isString()) return;
    m.reasoning = reasoning.toString();
    // A missing duration reads as 0, which matches withReasoning leaving it out.
    m.reasoningMs = std::max<qint64>(0, object.value(kReasoningMsKey).toInteger());
    object.remove(kReasoningKey);
    object.remove(kReasoningMsKey);
    // A lone string under "extra" is the wrapper for a text that was no object, so it is
    // unwrapped.
    if (object.size() == 1 && object.value(kExtraKey).isString())
        m.extraJson = object.value(kExtraKey).toString();
    else
        m.extraJson = object.isEmpty() ? QString() : compact(object);
}

}  // namespace

MessagePo toMessagePo(const Message &message, qint64 sessionId, qint64 nowMs) {
    MessagePo po;
    po.id = message.id;
    po.sessionId = sessionId;
    po.content = message.content;
    // Only a negative time is replaced; 0 is kept.
    po.createAt = message.createAt >= 0 ? message.createAt : nowMs;
    po.type = message.type;
    po.cost = message.cost;
    po.multiple = message.multiple;
    po.subType = message.subType;
    po.realContext = message.realContent;
    po.extraJson = withReasoning(message);
    po.generateId = message.generateId;
    return po;
}

Message fromMessagePo(const MessagePo &po) {
    Message m;
    m.content = po.content;
    m.cost = po.cost;
    m.type = po.type;
    m.status = MsgStatus::success;
    m.multiple = po.multiple;
    m.id = po.id;
    m.createAt = po.createAt;
    m.subType = po.subType;
    m.realContent = po.realContext;
    takeReasoning(po.extraJson, m);
    m.generateId = po.generateId;
    return m;
}
