#pragma once

#include <QList>
#include <QString>

#include "ai_chat/model/message.h"

// Where a stored message stands in a conversation as shown: by its row id when the entry has one,
// else by its generateId, else by its create_at (unique within a session). -1 when absent.
qsizetype locateMessage(const QList<Message> &messages, qint64 id, const QString &generateId, qint64 createAt);
