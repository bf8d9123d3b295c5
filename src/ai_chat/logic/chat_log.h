#pragma once

#include <QLoggingCategory>

// Diagnostic lines of the chat logic, one category per subsystem so a logging rule can select one:
// a question's way to its answer (send pipeline, page generation, failure handling), the stored
// conversation with its settings and the saved sessions, the files the chat writes (share text,
// picture), and the refresh pass run at every send.
Q_DECLARE_LOGGING_CATEGORY(lcChatSend)
Q_DECLARE_LOGGING_CATEGORY(lcChatSessions)
Q_DECLARE_LOGGING_CATEGORY(lcChatFiles)
Q_DECLARE_LOGGING_CATEGORY(lcChatUpdate)
