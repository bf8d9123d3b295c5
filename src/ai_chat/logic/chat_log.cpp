/*
 * Defines the logging categories through which the chat subsystems' diagnostic lines can be
 * filtered.
 */
#include "ai_chat/logic/chat_log.h"

Q_LOGGING_CATEGORY(lcChatSend, "xingyu.ai_chat.send")
Q_LOGGING_CATEGORY(lcChatSessions, "xingyu.ai_chat.sessions")
Q_LOGGING_CATEGORY(lcChatFiles, "xingyu.ai_chat.files")
Q_LOGGING_CATEGORY(lcChatUpdate, "xingyu.ai_chat.update")
