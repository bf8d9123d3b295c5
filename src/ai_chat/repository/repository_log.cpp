/*
 * Defines the four logging categories, each under the name that logging rules match.
 */
#include "ai_chat/repository/repository_log.h"

Q_LOGGING_CATEGORY(lcOpenAi, "xingyu.ai_chat.openai")
Q_LOGGING_CATEGORY(lcChatStream, "xingyu.ai_chat.stream")
Q_LOGGING_CATEGORY(lcAutoCode, "xingyu.ai_chat.auto_code")
Q_LOGGING_CATEGORY(lcObjectStorage, "xingyu.ai_chat.object_storage")
