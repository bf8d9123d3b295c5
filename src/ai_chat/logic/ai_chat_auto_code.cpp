// The page-generation branch of the send pipeline.
#include <QCoroSignal>
#include <QCoroTimer>
#include <QPointer>
#include <chrono>
#include <exception>
#include <memory>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/logic/send_call.h"
#include "ai_chat/repository/auto_code/auto_code_context.h"
#include "authentication/repository/app_writer_repository.h"
#include "utils/coro.h"
#include "utils/signal_funnel.h"

namespace {

// The credentials fetch runs on its own, so a stop ends the send without waiting for the backend.
struct CredentialsFetch {
    std::optional<AliyunOSSModel> value;
    std::exception_ptr error;
    bool done = false;
    // The funnel lives in the waiting send's frame, which may be gone before the backend answers.
    // The guarded pointer then reads null and nothing is emitted.
    QPointer<xingyu::SignalFunnel> wake;
};

// Takes its share of the record by value, so the record outlives a send that was stopped and has
// returned. A failure is kept in it for the send to rethrow.
QCoro::Task<> fetchCredentials(AppWriterRepository *repository, std::shared_ptr<CredentialsFetch> fetch) {
    try {
        fetch->value = co_await repository->fetchAliOSSData();
    } catch (...) {
        fetch->error = std::current_exception();
    }
    // Set before the signal, because the woken send reads it to decide whether to go on waiting.
    fetch->done = true;
    if (fetch->wake) emit fetch->wake->fired();
}

}  // namespace

using namespace std::chrono_literals;

QCoro::Task<OpenAiAnswer> AiChatBloc::_autoCodeChat(std::shared_ptr<SendCall> call, QString question,
                                                    QString translateKey, QString key, QString proxyUrl) {
    // The conversation before this turn: without the answer slot and the question.
    QList<Message> before = _state.session.messages;
    // The last two messages are the question and the answer slot. With six messages the id comes
    // from index 4 and indexes 0 to 3 remain; with fewer than two, the id stays empty and so does
    // the list.
    QString generateId;
    if (before.size() >= 2) generateId = before.at(before.size() - 2).generateId;
    before.resize(std::max<qsizetype>(0, before.size() - 2));

    auto fetch = std::make_shared<CredentialsFetch>();
    xingyu::SignalFunnel wake;
    fetch->wake = &wake;
    connect(this, &AiChatBloc::sendStopped, &wake, &xingyu::SignalFunnel::fired);
    // The fetch may finish before the loop below first looks, so the loop tests done before it
    // waits. The one second limit makes it look again even if no signal arrives.
    xingyu::detach(fetchCredentials(_appWriterRepository, fetch), "fetchAliOSSData");
    while (!fetch->done && !_stopped(call->serial)) co_await qCoro(&wake, &xingyu::SignalFunnel::fired, 1s);
    // The stop is tested before the error, so a stopped send ends as cancelled even when the fetch
    // failed too.
    if (_stopped(call->serial)) co_return OpenAiAnswer::marker(OpenAiMarkers::cancel);
    if (fetch->error) std::rethrow_exception(fetch->error);
    const std::optional<AliyunOSSModel> oss = fetch->value;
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
    // Answers true at once; the message itself is added about 200 ms later by the detached task.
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

// Changes the first message with this id and stores it through _lastMessageUpdate. The result is
// true even when no message matches.
QCoro::Task<bool> AiChatBloc::_updateUserInput(QString generateId, QString realContent, int subType) {
    for (const Message &m : _state.session.messages) {
        if (m.generateId != generateId) continue;
        const Message changed = m.copyWith({.realContent = realContent, .subType = subType});
        // The update emits a new state, which replaces the list this loop walks. The changed
        // message is therefore a copy, and the loop is left right after the await.
        co_await _lastMessageUpdate(changed);
        break;
    }
    co_return true;
}

void AiChatBloc::cancelAutoCode() {
    _autoCodeContext->repository.cancelRequest();
}

QCoro::Task<> AiChatBloc::_autoSayLater(QString text, int subType) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(200));
    system(text, subType);
}
