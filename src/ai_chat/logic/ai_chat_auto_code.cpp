// The page-generation branch of the send pipeline.
#include <QCoroTimer>
#include <chrono>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/logic/send_call.h"
#include "ai_chat/repository/auto_code/auto_code_context.h"
#include "authentication/repository/app_writer_repository.h"
#include "utils/coro.h"

QCoro::Task<OpenAiAnswer> AiChatBloc::_autoCodeChat(std::shared_ptr<SendCall> call, QString question,
                                                    QString translateKey, QString key, QString proxyUrl) {
    // The conversation before this turn: without the answer slot and the question.
    QList<Message> before = _state.session.messages;
    QString generateId;
    if (before.size() >= 2) generateId = before.at(before.size() - 2).generateId;
    before.resize(std::max<qsizetype>(0, before.size() - 2));

    const std::optional<AliyunOSSModel> oss = co_await _appWriterRepository->fetchAliOSSData();
    emitState(_state.copyWith({.aliyunOSSModel = oss ? std::make_shared<const AliyunOSSModel>(*oss) : nullptr}));

    const int multiple = call->multiple();
    AutoCodeInputData data;
    data.translateKey = translateKey;
    data.apiKey = key;
    data.messages = before;
    data.openAiConfig = _state.openAiConfig;
    data.useGPT4 = call->useGPT4;
    data.onChatProcessing = [this, multiple](const ChatProgress &p) { onChatProcessing(p, multiple); };
    data.proxyUrl = proxyUrl;
    data.onPreCost = [this, call](int usedToken, bool isTest) { return onPreCost(call, usedToken, isTest); };
    data.onAutoSay = [this](QString text, int subType) {
        xingyu::detach(_autoSayLater(std::move(text), subType), "autoSay");
        return true;
    };
    data.onUpdateUserInput = [this](QString id, QString realContent, int subType) {
        return _updateUserInput(std::move(id), std::move(realContent), subType);
    };
    data.generateId = generateId;
    co_return co_await _autoCodeContext->chat(question, data);
}

QCoro::Task<bool> AiChatBloc::_updateUserInput(QString generateId, QString realContent, int subType) {
    for (const Message &m : _state.session.messages) {
        if (m.generateId != generateId) continue;
        const Message changed = m.copyWith({.realContent = realContent, .subType = subType});
        co_await _lastMessageUpdate(changed);
        break;
    }
    co_return true;
}

void AiChatBloc::cancelAutoCode() { _autoCodeContext->repository.cancelRequest(); }

QCoro::Task<> AiChatBloc::_autoSayLater(QString text, int subType) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(200));
    system(text, subType);
}
