// The page-generation branch of the send pipeline.
#include "ai_chat/logic/chat_auto_code_turn.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QPointer>
#include <chrono>
#include <exception>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/logic/chat_send_pipeline.h"
#include "ai_chat/logic/chat_session_store.h"
#include "ai_chat/logic/send_call.h"
#include "ai_chat/repository/auto_code/auto_code_context.h"
#include "authentication/repository/app_writer_repository.h"
#include "utils/coro.h"
#include "utils/signal_funnel.h"

namespace {

// The credentials fetch runs on its own, so a stop ends the send without waiting for the backend.
struct CredentialsFetch {
    // Stays empty until the fetch succeeds; exactly one of value assignment and error happens
    // before done is set.
    std::optional<AliyunOSSModel> value;
    std::exception_ptr error;
    bool done = false;
    // Points at a local of run(), so it turns null once run() has returned and a late fetch then
    // emits nothing.
    QPointer<xingyu::SignalFunnel> wake;
};

QCoro::Task<> fetchCredentials(AppWriterRepository *repository, std::shared_ptr<CredentialsFetch> fetch) {
    try {
        fetch->value = co_await repository->fetchAliOSSData();
    } catch (...) {
        fetch->error = std::current_exception();
    }
    // Set after success and failure alike, and before the signal, so the woken loop in run()
    // already sees it.
    fetch->done = true;
    if (fetch->wake) emit fetch->wake->fired();
}

}  // namespace

using namespace std::chrono_literals;

ChatAutoCodeTurn::ChatAutoCodeTurn(AiChatBloc &chat, ChatSessionStore &store, ChatSendPipeline &pipeline,
                                   AutoCodeContext &context)
    : _chat(chat), _store(store), _pipeline(pipeline), _context(&context) {}

ChatAutoCodeTurn::~ChatAutoCodeTurn() = default;

QCoro::Task<OpenAiAnswer> ChatAutoCodeTurn::run(std::shared_ptr<SendCall> call, QString question, QString translateKey,
                                                QString key, QString proxyUrl, QString model) {
    // The conversation before this turn: without the answer slot and the question.
    QList<Message> before = _chat.state().session.messages.toList();
    // The last two messages are the question and the answer slot. With 6 messages the id comes
    // from index 4 and indexes 0 to 3 remain; with fewer than two the id stays empty and the
    // history becomes empty.
    QString generateId;
    if (before.size() >= 2) generateId = before.at(before.size() - 2).generateId;
    before.resize(std::max<qsizetype>(0, before.size() - 2));

    // Shared with the detached fetch, which may still write its result after a stop has ended
    // run().
    auto fetch = std::make_shared<CredentialsFetch>();
    xingyu::SignalFunnel wake;
    fetch->wake = &wake;
    QObject::connect(&_chat, &AiChatBloc::sendStopped, &wake, &xingyu::SignalFunnel::fired);
    xingyu::detach(fetchCredentials(_chat.appWriterRepository(), fetch), "fetchAliOSSData");
    while (!fetch->done && !_pipeline.stopped(call->serial)) co_await qCoro(&wake, &xingyu::SignalFunnel::fired, 1s);
    // Tested before the error, so a stopped send ends as cancelled even when the fetch failed too.
    if (_pipeline.stopped(call->serial)) co_return OpenAiAnswer::marker(OpenAiMarkers::cancel);
    if (fetch->error) std::rethrow_exception(fetch->error);
    const std::optional<AliyunOSSModel> oss = fetch->value;
    _chat.emitState(
        _chat.state().copyWith({.aliyunOSSModel = oss ? std::make_shared<const AliyunOSSModel>(*oss) : nullptr}));

    const int multiple = call->multiple();
    ChatSendPipeline *pipeline = &_pipeline;
    AutoCodeInputData data;
    data.translateKey = translateKey;
    data.apiKey = key;
    data.messages = before;
    // Read after the wait, so it is the configuration current at this point, while the messages
    // were copied before it.
    data.openAiConfig = _chat.state().openAiConfig;
    data.useGPT4 = call->useGPT4;
    data.onChatProcessing = [pipeline, multiple](const ChatProgress &p) { pipeline->onChatProcessing(p, multiple); };
    data.proxyUrl = proxyUrl;
    data.model = model;
    // Capturing call by value keeps the SendCall alive as long as the callback exists.
    data.onPreCost = [pipeline, call](int usedToken, bool isTest) {
        return pipeline->onPreCost(call, usedToken, isTest);
    };
    // Answers true at once; the notice itself follows from a detached coroutine that uses this
    // object after its delay, so the object must still exist then.
    data.onAutoSay = [this](QString text, int subType) {
        xingyu::detach(autoSayLater(std::move(text), subType), "autoSay");
        return true;
    };
    data.onUpdateUserInput = [this](QString id, QString realContent, int subType) {
        return updateUserInput(std::move(id), std::move(realContent), subType);
    };
    data.generateId = generateId;
    co_return co_await _context->chat(question, data);
}

QCoro::Task<bool> ChatAutoCodeTurn::updateUserInput(QString generateId, QString realContent, int subType) {
    // Changes only the first message with this id and leaves the loop straight after the await, so
    // the iterator is not used again once the list may have changed. The result is true even when
    // no message matches.
    for (const Message &m : _chat.state().session.messages) {
        if (m.generateId != generateId) continue;
        const Message changed = m.copyWith({.realContent = realContent, .subType = subType});
        co_await _store.updateMessage(changed);
        break;
    }
    co_return true;
}

void ChatAutoCodeTurn::cancel() {
    // Reaches only the dialogue's request; the credentials wait in run() ends through the
    // pipeline's stopped state instead.
    _context->repository.cancelRequest();
}

QCoro::Task<> ChatAutoCodeTurn::autoSayLater(QString text, int subType) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(200));
    _chat.system(text, subType);
}
