/*
 * Copies a message into its database row and back; sessionId exists only in the row and status
 * only in the message.
 */
#include "ai_chat/model/message_po_mapping.h"

MessagePo toMessagePo(const Message &message, qint64 sessionId, qint64 nowMs) {
    MessagePo po;
    po.id = message.id;
    po.sessionId = sessionId;
    po.content = message.content;
    // Only a negative time is replaced: with nowMs 5000, a createAt of -1 becomes 5000, while 0
    // stays 0.
    po.createAt = message.createAt >= 0 ? message.createAt : nowMs;
    po.type = message.type;
    po.cost = message.cost;
    po.multiple = message.multiple;
    po.subType = message.subType;
    po.realContext = message.realContent;
    po.extraJson = message.extraJson;
    po.generateId = message.generateId;
    return po;
}

Message fromMessagePo(const MessagePo &po) {
    Message m;
    m.content = po.content;
    m.cost = po.cost;
    m.type = po.type;
    // A message saved in any other state, such as error, also comes back as success.
    m.status = MsgStatus::success;
    m.multiple = po.multiple;
    m.id = po.id;
    m.createAt = po.createAt;
    m.subType = po.subType;
    m.realContent = po.realContext;
    m.extraJson = po.extraJson;
    m.generateId = po.generateId;
    return m;
}
