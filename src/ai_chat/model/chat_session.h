#pragma once

#include <QList>

#include "ai_chat/model/chat_entry.h"
#include "ai_chat/model/message.h"
#include "ai_chat/model/message_list.h"

// The conversation of the current session, oldest first.
class ChatSession {
public:
    ChatSession() = default;
    explicit ChatSession(QList<Message> messages) : messages(std::move(messages)) {}
    explicit ChatSession(MessageList messages) : messages(std::move(messages)) {}

    MessageList messages;

    QList<Message> realMessages() const;  // everything but system messages
    qsizetype realMessageCount() const;   // their number, without copying them
    bool isEmpty() const { return messages.isEmpty(); }
    ChatContext contextApiData() const { return getContextFromMessageList(messages); }

    // Questions as "user"; answers as "assistant" only once they are complete (status success);
    // system messages never.
    static ChatContext getContextFromMessageList(const QList<Message> &list);
    static ChatContext getContextFromMessageList(const MessageList &list);
};
