/*
 * Implements the chat state's copying, selection and cost estimate. copyWith works on a full copy
 * and replaces just the fields set in Changes, so the original record stays as it was. The
 * estimate joins the session's context with the remote configuration's rates.
 */
#include "ai_chat/model/ai_chat_state.h"

#include <algorithm>
#include <exception>

#include "ai_chat/model/character_length.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"

AiChatState AiChatState::copyWith(const Changes &changes) const {
    AiChatState next = *this;
    if (changes.messages) next.session = ChatSession(*changes.messages);
    if (changes.sessions) next.sessions = *changes.sessions;
    if (changes.selects) next.selects = *changes.selects;
    if (changes.selectMode) next.selectMode = *changes.selectMode;
    if (changes.openAiConfig) next.openAiConfig = *changes.openAiConfig;
    if (changes.sessionMessageCost) next.sessionMessageCost = *changes.sessionMessageCost;
    // The outer optional says whether to change the field, so a set optional holding a null
    // pointer clears the credentials.
    if (changes.aliyunOSSModel) next.aliyunOSSModel = *changes.aliyunOSSModel;
    return next;
}

QList<Message> AiChatState::selectMessages() {
    std::sort(selects.begin(), selects.end());
    QList<Message> out;
    for (int index : selects) {
        // Selected indices may be out of range for the current messages; those are skipped. A
        // repeated index gives its message twice.
        if (index >= 0 && index < session.messages.size()) out.append(session.messages.at(index));
    }
    return out;
}

QList<Message> AiChatState::selectedMessages() const {
    // Sorting happens on a scratch record holding only the two fields selectMessages reads, which
    // keeps this method const.
    AiChatState copy;
    copy.selects = selects;
    copy.session.messages = session.messages;
    return copy.selectMessages();
}

std::optional<std::pair<double, double>> AiChatState::mayNextTokenCost(const PlatformInfo &platform, bool useContext,
                                                                       bool useGPT4, bool usePrivateKey,
                                                                       bool useApp) const {
    // A question on the user's own key has no estimate unless it uses GPT4, and app use never has
    // one.
    if (!((!usePrivateKey || useGPT4) && !useApp)) return std::nullopt;
    const GlobalRemoteConfig &config = remoteConfig();
    if (!config.funcEnable(QStringLiteral("EnableLumoCoinCostHint"), QString(), platform,
                           {.defaultValue = true, .needLogin = true})) {
        return std::nullopt;
    }
    try {
        const double rate = useGPT4 ? config.gpt4StreamFee : config.gpt35StreamFee;
        const ChatContext context = GlobalRemoteConfig::getLastNElements(
            ChatSession::getContextFromMessageList(session.messages), openAiConfig.contextSize);
        const qsizetype size = characterLength(context);
        // With 1000 characters, a rate of 0.5 and maxTokens 2000, the context costs 500 and the
        // range is 500 to 2500. A gpt4Fee of 10 makes it 5000 to 25000. Without context the range
        // starts at 0 and ends at maxTokens before that fee.
        const auto contextCost = static_cast<qint64>(static_cast<double>(size) * rate);
        double low = 0;
        double high = openAiConfig.maxTokens;
        if (useContext) {
            low = static_cast<double>(contextCost);
            high = static_cast<double>(contextCost + openAiConfig.maxTokens);
        }
        if (useGPT4) {
            low *= config.gpt4Fee;
            high *= config.gpt4Fee;
        }
        return std::make_pair(low, high);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool AiChatState::busy() const {
    // Must precede lastHeader, which needs a last message to read.
    if (session.messages.isEmpty()) return false;
    const MsgStatus s = session.messages.lastHeader().status;  // read on every piece: no text
    return s == MsgStatus::waiting || s == MsgStatus::typing || s == MsgStatus::start;
}
