// The controller's state replacement, the greetings, select mode and the settings; the rest of the
// operations are handed to the parts.
#include "ai_chat/logic/ai_chat_bloc.h"

#include <QJsonDocument>
#include <QPointer>
#include <utility>

#include "ai_chat/logic/chat_failure_handler.h"
#include "ai_chat/logic/chat_log.h"
#include "ai_chat/logic/chat_send_pipeline.h"
#include "ai_chat/logic/chat_session_store.h"
#include "ai_chat/repository/auto_code/auto_code_context.h"
#include "ai_chat/repository/impl/open_ai_repository.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/preferences.h"
#include "app/system_message/system_message.h"
#include "app/toast/toast.h"
#include "authentication/repository/app_writer_repository.h"
#include "utils/coro.h"

namespace {

// The state keeps the credentials behind a shared pointer; a missing model becomes a null pointer.
std::shared_ptr<const AliyunOSSModel> shared(const std::optional<AliyunOSSModel> &model) {
    if (!model) return nullptr;
    return std::make_shared<const AliyunOSSModel>(*model);
}

}  // namespace

// Members are initialized in the order the header declares them, and the parts depend on it: the
// store needs the page-generation context, the failure handler needs the store, and the pipeline
// needs all of them. Destruction runs the other way, so no part outlives one it refers to. Keep
// the declaration order when adding a part.
AiChatBloc::AiChatBloc(AppServices services, AppWriterRepository *appWriterRepository,
                       OpenAiRepository *openAiRepository, AutoCodeContext *autoCodeContext, QObject *parent)
    : QObject(parent),
      _services(services),
      _appWriterRepository(appWriterRepository),
      _openAiRepository(openAiRepository ? openAiRepository : new OpenAiRepository(services, this)),
      _ownedAutoCodeContext(autoCodeContext ? nullptr : std::make_unique<AutoCodeContext>(services)),
      _autoCodeContext(autoCodeContext ? autoCodeContext : _ownedAutoCodeContext.get()),
      _store(std::make_unique<ChatSessionStore>(services, *this, _autoCodeContext->files())),
      _failures(std::make_unique<ChatFailureHandler>(services, *this, *_store)),
      _pipeline(std::make_unique<ChatSendPipeline>(services, *this, *_store, *_failures, *_autoCodeContext)) {}

// Defined here because the header only forward-declares the classes held by unique_ptr, and
// deleting them needs the full types.
AiChatBloc::~AiChatBloc() = default;

// Compares with the last emitted state, not with _state, because setSilently may have changed
// _state in between. Observers thus get the whole difference since the last signal they saw.
void AiChatBloc::emitState(AiChatState next) {
    const AiChatState previous = _lastEmitted;
    _state = std::move(next);
    _lastEmitted = _state;
    // Worked out before the first signal: a slot of stateChanged may emit again and replace
    // _state, and messageChanged must still describe this replacement.
    const std::optional<qsizetype> changed =
        MessageList::changedInPlace(previous.session.messages, _state.session.messages);
    const QString generateId = changed ? _state.session.messages.lastHeader().generateId : QString();
    emit stateChanged(previous, _state);
    if (changed) emit messageChanged(generateId, *changed);
}

qint64 AiChatBloc::sessionId() const {
    return _store->sessionId();
}

// User "u1" with a session started at 1700 and row id 3 gives "u1-1700-3".
QString AiChatBloc::requestSessionId() const {
    return currentUserId() + QLatin1Char('-') + QString::number(_store->sessionCreateAt()) + QLatin1Char('-') +
           QString::number(_store->sessionId());
}

// ---- a question and its answer ----

QCoro::Task<> AiChatBloc::send(QString question, OnCost onCost, OnSuccess onSuccess, UserState userState,
                               bool autoResend, OnResend onResend) {
    // Not a coroutine itself: it returns the pipeline's own task, so awaiting the result waits for
    // that task and receives its exceptions. The other forwarding operations below that return a
    // task work the same way.
    return _pipeline->send(std::move(question), std::move(onCost), std::move(onSuccess), std::move(userState),
                           autoResend, std::move(onResend));
}

void AiChatBloc::typeDone(const QString &generateId) {
    // Works on a copy and searches from the end, where the answer usually is. The first message
    // with the id decides: if it is not typing, nothing is emitted.
    QList<Message> messages = _state.session.messages.toList();
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->generateId != generateId) continue;
        if (it->status != MsgStatus::typing) return;
        *it = it->copyWith({.status = MsgStatus::success});
        emitState(_state.copyWith({.messages = MessageList(messages)}));
        return;
    }
}

void AiChatBloc::cancelSend() {
    _pipeline->cancel();
}

void AiChatBloc::onChatProcessing(const ChatProgress &progress, int multiple) {
    _pipeline->onChatProcessing(progress, multiple);
}

bool AiChatBloc::refuseWhileAnswering() const {
    // Only while the answer streams: once typing, its text is final and its row is found by id.
    const MsgStatus last =
        _state.session.messages.isEmpty() ? MsgStatus::success : _state.session.messages.last().status;
    // An empty conversation was counted as success above, so it passes. So does a last message
    // that is typing, failed or finished; only start and waiting refuse.
    if (last != MsgStatus::start && last != MsgStatus::waiting) return false;
    _services.toast().warning(kSendingRefusedText);
    return true;
}

// ---- messages the app adds ----

void AiChatBloc::askSystem(const QString &question) {
    _store->saveLast(Message::ask(question));
}

void AiChatBloc::system(const QString &content, int subType) {
    _store->saveLast(Message::system(content, MsgStatus::success, subType));
}

void AiChatBloc::sayHello() {
    if (!_loaded) {
        // Only a flag is kept, so several calls before loading still give one greeting.
        _helloAfterLoad = true;
        return;
    }
    // Also tested for a greeting that had to wait: a conversation loaded with messages gets none.
    if (!_state.session.messages.isEmpty()) return;
    if (useAppFlag()) {
        system(randomOneCopywritingMessage(
                   _services.platform, _services.random, QStringLiteral("kAutoCodeInitCKey"),
                   QStringLiteral("试试发送：\"写一个计算器\" 吧！\n如果觉得有意思，可以分享给朋友哦！")),
               Message::kSubTypeAutoCodeHello);
        return;
    }
    const std::optional<SystemMessage> hint = randomOneHint(_services.platform, _services.random);
    const std::optional<SystemMessage> end = randomOneHintEnd(_services.platform, _services.random);
    QString text = kHelloText;
    // The ending is added only to a hint that has text. Without such a hint the fixed greeting
    // stands alone, even if an ending was found.
    if (hint && !hint->answer.isEmpty()) {
        text = hint->answer;
        if (end && !end->answer.isEmpty()) text += QStringLiteral("\n\n") + end->answer;
    }
    system(text);
}

// Waits for init like the greeting, but does not ask for an empty conversation: the notice is
// added after whatever is there.
void AiChatBloc::sayNoKey() {
    if (!_loaded) {
        _noKeyAfterLoad = true;
        return;
    }
    system(QStringLiteral("当前你处于私有模式，需要密钥才能对话，点击 这里 配置。"));
}

void AiChatBloc::onsetKeySuccess() {
    system(QStringLiteral("您的密钥已生效，欢迎体验~"));
}

// ---- the working conversation ----

QCoro::Task<> AiChatBloc::init() {
    const QString storedConfig = _services.preferences.getString(kSaveOpenAiConfigKey);
    const ChatSessionStore::Loaded loaded = co_await _store->load();
    // The remote configuration is the default, and a stored one replaces it. Stored text that does
    // not parse as a JSON object reaches fromJson as an empty object.
    OpenAiConfig config = remoteConfig().newOpenAiConfig;
    if (!storedConfig.isEmpty())
        config = OpenAiConfig::fromJson(QJsonDocument::fromJson(storedConfig.toUtf8()).object());

    // Built from a fresh state, so selection and select mode start from their defaults. The
    // credentials are carried over because a fetch may have finished while the store was loading.
    AiChatState next;
    next.aliyunOSSModel = _state.aliyunOSSModel;
    next.session = ChatSession(loaded.messages);
    next.openAiConfig = config;
    next.sessions = loaded.sessions;
    emitState(std::move(next));
    // Must come after the emit and before the greetings: sayHello looks at the loaded messages,
    // and with the flag still false both calls would only put themselves off again.
    _loaded = true;
    // The greeting goes first, since it is given only to an empty conversation and the key notice
    // would fill it. The exchange clears each flag, so a waiting message is added once.
    if (std::exchange(_helloAfterLoad, false)) sayHello();
    if (std::exchange(_noKeyAfterLoad, false)) sayNoKey();
}

QCoro::Task<> AiChatBloc::clear() {
    return _store->clear();
}

void AiChatBloc::delete_(const Message &message) {
    _store->deleteMessage(message);
}

QCoro::Task<std::optional<Message>> AiChatBloc::clearToMessageQuestion(Message answer) {
    return _store->clearToMessageQuestion(std::move(answer));
}

void AiChatBloc::select(const Message &message) {
    const qsizetype index = ChatSessionStore::findMessage(_state.session.messages, message);
    if (index < 0) return;
    // The selection holds positions in the message list, not ids, so it fits only the list it was
    // made on. Choosing a selected message again removes it, and select mode stays on even when
    // none is left.
    QList<int> selects = _state.selects;
    if (selects.contains(int(index))) {
        selects.removeAll(int(index));
    } else {
        selects.append(int(index));
    }
    emitState(_state.copyWith({.selects = selects, .selectMode = true}));
}

void AiChatBloc::cancelSelect() {
    emitState(_state.copyWith({.selects = QList<int>{}, .selectMode = false}));
}

QCoro::Task<> AiChatBloc::changeMessage(Message message) {
    return _store->changeMessage(std::move(message));
}

bool AiChatBloc::updateConfig(std::optional<int> contextSize, std::optional<int> maxLumoCoinHintSize,
                              std::optional<int> maxTokens, double temperature) {
    const OpenAiConfig next = _state.openAiConfig.copyWith({.contextSize = contextSize,
                                                            .maxLumoCoinHintSize = maxLumoCoinHintSize,
                                                            .maxTokens = maxTokens,
                                                            .temperature = temperature});
    const QString json = QString::fromUtf8(QJsonDocument(next.toJson()).toJson(QJsonDocument::Compact));
    qCInfo(lcChatSessions).noquote() << "updateConfig newConfig:" + json;
    // Kept under the key that init reads, so at the next start it takes precedence over the remote
    // configuration. The result does not hold back the emit below.
    const bool kept = _services.preferences.setString(kSaveOpenAiConfigKey, json);
    emitState(_state.copyWith({.openAiConfig = next}));
    return kept;
}

QCoro::Task<> AiChatBloc::fetchAliOSSData(bool force) {
    // Started without waiting at init: the controller may be gone when the answer comes.
    const QPointer<AiChatBloc> self(this);
    AppWriterRepository *repository = _appWriterRepository;
    const std::optional<AliyunOSSModel> oss = co_await repository->fetchAliOSSData(force);
    // Tested before any member is touched, because this may no longer exist after the await. If
    // the fetch throws, the state keeps its credentials; if it yields no value, they become null.
    if (!self) co_return;
    emitState(_state.copyWith({.aliyunOSSModel = shared(oss)}));
}

// ---- saved sessions ----

QCoro::Task<> AiChatBloc::saveSessionAndNewSession(QString title) {
    return _store->saveSessionAndNewSession(std::move(title));
}

QCoro::Task<> AiChatBloc::useSession(QList<Message> messages) {
    return _store->useSession(std::move(messages));
}

QCoro::Task<QList<Message>> AiChatBloc::loadSessionMessages(qint64 id) const {
    return _store->loadSessionMessages(id);
}

QCoro::Task<> AiChatBloc::deleteSession(qint64 id) {
    return _store->deleteSession(id);
}

QCoro::Task<> AiChatBloc::deleteAllSession() {
    return _store->deleteAllSession();
}

QCoro::Task<> AiChatBloc::editSessionTitle(qint64 id, QString title) {
    return _store->editSessionTitle(id, std::move(title));
}

QCoro::Task<> AiChatBloc::importData(QString filePath, OnImportProgress onProgress) {
    return _store->importData(std::move(filePath), std::move(onProgress));
}
