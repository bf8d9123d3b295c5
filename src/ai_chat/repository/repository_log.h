#pragma once

#include <QLoggingCategory>

// One category per subsystem of the chat's network side, so a logging rule can pick one.
Q_DECLARE_LOGGING_CATEGORY(lcOpenAi)         // xingyu.ai_chat.openai: completion requests, search, key test
Q_DECLARE_LOGGING_CATEGORY(lcChatStream)     // xingyu.ai_chat.stream: the streamed body and its failures
Q_DECLARE_LOGGING_CATEGORY(lcAutoCode)       // xingyu.ai_chat.auto_code: page generation, spell folders, sharing
Q_DECLARE_LOGGING_CATEGORY(lcObjectStorage)  // xingyu.ai_chat.object_storage: uploads to the object store
