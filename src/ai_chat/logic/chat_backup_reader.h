#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

#include "app/storage/db/message_po.h"
#include "app/storage/db/session_po.h"

// Walks the text of a ".xybk" backup once. The session list is read when the reader is made (it
// is short); the message records are handed out one by one, each parsed when it is reached, so a
// large backup is held once as its bytes and never as a whole document or a list of records.
// Anything that is not a backup throws ChatBackupError.
class ChatBackupReader {
public:
    // Checks the frame and every session record.
    explicit ChatBackupReader(QByteArray text);

    const QList<SessionPo> &sessions() const { return _sessions; }

    // Every message record in file order. A bad record throws ChatBackupError when it is reached,
    // after the records before it have been handed on.
    void forEachMessage(const std::function<void(MessagePo &&)> &onMessage) const;
    // The same walk in steps, so a long import can let the window draw between them: hands on at
    // most limit records from position (0 at first) and returns where to go on, or -1 at the end.
    qsizetype forEachMessageFrom(qsizetype position, qsizetype limit,
                                 const std::function<void(MessagePo &&)> &onMessage) const;
    // The size of the message list in the text, the scale of the positions above.
    qsizetype messageBytes() const { return _messagesEnd - _messagesBegin; }

private:
    QByteArray _text;
    qsizetype _messagesBegin = 0;  // the "messages" list, its brackets included
    qsizetype _messagesEnd = 0;
    QList<SessionPo> _sessions;
};
