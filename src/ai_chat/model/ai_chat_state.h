#pragma once

#include <QList>
#include <memory>
#include <optional>
#include <utility>

#include "ai_chat/model/chat_session.h"
#include "app/config/open_ai_config.h"
#include "app/storage/db/session_po.h"

class PlatformInfo;

// Temporary object-storage credentials for page upload; defined with the backend records.
struct AliyunOSSModel;

// The state record of the chat controller. Changes go through copyWith.
struct AiChatState {
    ChatSession session;
    QList<SessionPo> sessions;  // stored sessions, newest first
    QList<int> selects;         // indices into session.messages chosen in select mode
    bool selectMode = false;
    OpenAiConfig openAiConfig;
    int sessionMessageCost = 0;  // token units of the latest answer (running total while streaming)
    std::shared_ptr<const AliyunOSSModel> aliyunOSSModel;  // absent: null

    struct Changes {
        std::optional<MessageList> messages{};
        std::optional<QList<SessionPo>> sessions{};
        std::optional<QList<int>> selects{};
        std::optional<bool> selectMode{};
        std::optional<OpenAiConfig> openAiConfig{};
        std::optional<int> sessionMessageCost{};
        std::optional<std::shared_ptr<const AliyunOSSModel>> aliyunOSSModel{};
    };

    AiChatState copyWith(const Changes &changes) const;

    QList<Message> realMessages() const { return session.realMessages(); }

    // The last message is still being asked for or typed out (waiting, start or typing); an
    // empty conversation is never busy.
    bool busy() const;

    // Sorts selects ascending (in place) and returns the messages at those indices.
    QList<Message> selectMessages();
    // The same messages, in conversation order, without touching the record.
    QList<Message> selectedMessages() const;

    // The estimated (low, high) points of the next answer shown in the input bar; nothing when no
    // estimate applies.
    std::optional<std::pair<double, double>> mayNextTokenCost(const PlatformInfo &platform, bool useContext,
                                                              bool useGPT4, bool usePrivateKey, bool useApp) const;
};
