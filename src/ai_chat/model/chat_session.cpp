/*
 * Derives filtered views of the conversation: the messages without system entries, their count,
 * and the context for the model. Both context overloads go through one template, so a plain list
 * and a MessageList follow the same rules.
 */
#include "ai_chat/model/chat_session.h"

QList<Message> ChatSession::realMessages() const {
    QList<Message> out;
    for (const Message &m : messages) {
        if (m.type != Message::kTypeSystem) out.append(m);
    }
    return out;
}

qsizetype ChatSession::realMessageCount() const {
    if (messages.isEmpty()) return 0;
    // The last one by its header: a streaming answer's text is not needed to know its type.
    qsizetype count = messages.lastHeader().type != Message::kTypeSystem ? 1 : 0;
    // Stops before the last entry, already counted above: question, system, streaming answer gives
    // 1 + 1 = 2.
    for (qsizetype i = 0; i + 1 < messages.size(); ++i) {
        if (messages.at(i).type != Message::kTypeSystem) ++count;
    }
    return count;
}

namespace {
template <typename List>
ChatContext contextOf(const List &list) {
    ChatContext out;
    for (const Message &m : list) {
        if (m.type == Message::kTypeSystem) continue;
        if (m.type == Message::kTypeAsk) {
            // A question stays even when its answer is dropped, so two "user" entries can follow
            // each other.
            out.append(ChatEntry::user(m.content));
        } else if (m.status == MsgStatus::success) {
            out.append(ChatEntry::assistant(m.content));
        }
    }
    return out;
}
}  // namespace

ChatContext ChatSession::getContextFromMessageList(const QList<Message> &list) {
    return contextOf(list);
}
ChatContext ChatSession::getContextFromMessageList(const MessageList &list) {
    return contextOf(list);
}
