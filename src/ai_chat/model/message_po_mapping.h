#pragma once

#include <QDateTime>

#include "ai_chat/model/message.h"
#include "app/storage/db/message_po.h"

// Field by field; realContent <-> real_context. A message never stored (createAt -1) gets nowMs as
// its row's create_at. The status is not stored.
//
// The reasoning rides in extra_json, so the table (schema 4) and the backup records keep their
// columns: a message with reasoning stores extra_json as a JSON object with the keys "reasoning"
// and "reasoningMs" beside the keys of its own extraJson object (a non-object extraJson goes under
// "extra"). A reader that does not know them keeps extra_json as an opaque text. Without reasoning
// extra_json is the message's extraJson exactly.
MessagePo toMessagePo(const Message &message, qint64 sessionId, qint64 nowMs = QDateTime::currentMSecsSinceEpoch());

// A message read back: status success, the row's id and create_at, the reasoning taken out of
// extra_json (which is left as the message's own extraJson).
Message fromMessagePo(const MessagePo &po);
