#include "ai_chat/model/message_locate.h"

qsizetype locateMessage(const QList<Message> &messages, qint64 id, const QString &generateId, qint64 createAt) {
    // Entries written in this run carry no row id yet; their generateId and create_at are the row's.
    if (id > 0) {
        for (qsizetype i = 0; i < messages.size(); ++i) {
            if (messages.at(i).id == id) return i;
        }
    }
    if (!generateId.isEmpty()) {
        for (qsizetype i = 0; i < messages.size(); ++i) {
            if (messages.at(i).generateId == generateId) return i;
        }
    }
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (messages.at(i).createAt == createAt) return i;
    }
    return -1;
}
