#pragma once

#include <QDateTime>

#include "ai_chat/model/message.h"
#include "app/storage/db/message_po.h"

// Field by field; realContent <-> real_context. A message never stored (createAt -1) gets nowMs as
// its row's create_at. The status is not stored.
MessagePo toMessagePo(const Message &message, qint64 sessionId, qint64 nowMs = QDateTime::currentMSecsSinceEpoch());

// A message read back: status success, the row's id and create_at.
Message fromMessagePo(const MessagePo &po);
