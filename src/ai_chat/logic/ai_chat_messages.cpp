// The controller's state replacement, message persistence and the small message operations.
#include <QDateTime>
#include <algorithm>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/model/message_po_mapping.h"
#include "ai_chat/repository/auto_code/auto_code_context.h"
#include "ai_chat/repository/impl/open_ai_repository.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"

Q_LOGGING_CATEGORY(lcAiChat, "xingyu.ai_chat")

namespace {

struct StoreOutcome {
    std::optional<bool> ok;  // unset while the statement is still running
};

// Awaits an insert started without waiting, only to learn whether it failed. The data-access
// objects finish their statement before returning, so the outcome is known at once.
QCoro::Task<> observeInsert(QCoro::Task<qint64> insert, std::shared_ptr<StoreOutcome> outcome) {
    try {
        co_await insert;
        outcome->ok = true;
    } catch (const std::exception &e) {
        qCWarning(lcAiChat) << "message insert failed:" << e.what();
        outcome->ok = false;
    }
}

// The process-wide services, for the repositories the controller creates until it is handed its own.
AppServices processServices() {
    return AppServices{appPlatform(),  appClock(),         appRandom(),         appPreferences(),
                       appToastSink(), appAnalyticsSink(), LocalDb::instance(), DeploymentSettings::current()};
}

}  // namespace

AiChatBloc::AiChatBloc(AppWriterRepository *appWriterRepository, OpenAiRepository *openAiRepository,
                       AutoCodeContext *autoCodeContext, QObject *parent)
    : QObject(parent),
      _appWriterRepository(appWriterRepository),
      _openAiRepository(openAiRepository ? openAiRepository : new OpenAiRepository(processServices(), this)),
      _ownedAutoCodeContext(autoCodeContext ? nullptr : std::make_unique<AutoCodeContext>(processServices())),
      _autoCodeContext(autoCodeContext ? autoCodeContext : _ownedAutoCodeContext.get()) {}

AiChatBloc::~AiChatBloc() = default;

void AiChatBloc::emitState(AiChatState next) {
    const AiChatState previous = _lastEmitted;
    _state = std::move(next);
    _lastEmitted = _state;
    const std::optional<qsizetype> changed =
        MessageList::changedInPlace(previous.session.messages, _state.session.messages);
    const QString generateId = changed ? _state.session.messages.lastHeader().generateId : QString();
    emit stateChanged(previous, _state);
    if (changed) emit messageChanged(generateId, *changed);
}

Preferences &AiChatBloc::sp() const {
    return _sp ? *_sp : appPreferences();
}

qint64 AiChatBloc::_addMessageToDb(const Message &message, qint64 createAt) {
    // Strictly increasing within this controller, so rows reload in the order they were written
    // even when two land in the same millisecond.
    qint64 at = createAt > 0 ? createAt : std::max(appClock().nowMs(), _lastCreateAt + 1);
    if (createAt <= 0) _lastCreateAt = at;
    MessagePo po = toMessagePo(message, sessionId, at);
    po.id = -1;
    po.createAt = at;
    auto outcome = std::make_shared<StoreOutcome>();
    try {
        observeInsert(LocalDb::instance().messageDao().insert(po), outcome);
    } catch (const std::exception &e) {  // no database open
        qCWarning(lcAiChat) << "message insert failed:" << e.what();
        outcome->ok = false;
    }
    if (outcome->ok == std::optional<bool>(false)) throw MessageNotStored();
    return at;
}

bool AiChatBloc::_lastMessageSave(const Message &message, bool needAdd, bool needEmit) {
    Message shown = message;
    bool stored = true;
    try {
        shown = message.copyWith({.createAt = _addMessageToDb(message)});
    } catch (const MessageNotStored &) {
        // Never shown as stored: the entry stays, marked as failed.
        shown = message.copyWith({.status = MsgStatus::error});
        stored = false;
    }
    MessageList messages = _state.session.messages;
    if (needAdd) {
        QList<Message> list = messages;
        list.append(shown);
        messages = std::move(list);
    } else {
        messages = messages.withLast(shown);
    }
    AiChatState next = _state.copyWith({.messages = std::move(messages)});
    if (needEmit) {
        emitState(std::move(next));
    } else {
        setSilently(std::move(next));
    }
    return stored;
}

QCoro::Task<> AiChatBloc::_lastMessageUpdate(Message message) {
    MessagePo po = toMessagePo(message, sessionId);
    co_await LocalDb::instance().messageDao().update(po);
    QList<Message> messages = _state.session.messages;
    for (Message &m : messages) {
        if (m.generateId == message.generateId) m = message;
    }
    emitState(_state.copyWith({.messages = messages}));
}

void AiChatBloc::typeDone(const QString &generateId) {
    QList<Message> messages = _state.session.messages;
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->generateId != generateId) continue;
        if (it->status != MsgStatus::typing) return;
        *it = it->copyWith({.status = MsgStatus::success});
        emitState(_state.copyWith({.messages = messages}));
        return;
    }
}

void AiChatBloc::cancelSend() {
    // A send between its steps (credentials, resend delay) has no request to close: it ends on
    // this mark when it reaches the next one.
    _stoppedSerial = _sendSerial;
    _openAiRepository->cancelRequest();
    cancelAutoCode();
    emit sendStopped();
}

void AiChatBloc::askSystem(const QString &question) {
    _lastMessageSave(Message::ask(question));
}

void AiChatBloc::system(const QString &content, int subType) {
    _lastMessageSave(Message::system(content, MsgStatus::success, subType));
}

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

QString AiChatBloc::requestSessionId() const {
    return currentUserId() + QLatin1Char('-') + QString::number(sessionCreateAt) + QLatin1Char('-') +
           QString::number(sessionId);
}
