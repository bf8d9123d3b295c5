#pragma once

#include <QList>
#include <QString>
#include <QCoroTask>
#include <functional>

#include "ai_chat/model/message.h"
#include "ai_chat/repository/impl/chat_stream_request.h"
#include "app/config/open_ai_config.h"

// Appends a system message with the text and sub-type after a short delay; true at once.
using AutoSayCallback = std::function<bool(QString text, int subType)>;
// Rewrites the question message: its realContent and subType, stored and re-emitted.
using UpdateUserInputCallback = std::function<QCoro::Task<bool>(QString generateId, QString realContent, int subType)>;

// What the send pipeline hands to the page-generation dialogue for one turn.
struct AutoCodeInputData {
    QString translateKey;       // not read by the dialogue
    QString apiKey;             // bearer key (the GPT-4 key when that model is in use); never logged
    QList<Message> messages;    // the conversation before the new question
    OpenAiConfig openAiConfig;  // not read by the dialogue
    bool useGPT4 = false;
    ChatProcessingCallback onChatProcessing;
    QString proxyUrl;  // the versioned root of the user's own service when model is set
    QString model;     // "" on the service's proxies; the user's chosen model on the user's own service
    PreCostCallback onPreCost;
    AutoSayCallback onAutoSay;
    UpdateUserInputCallback onUpdateUserInput;
    QString generateId;  // of the user's question message
};
