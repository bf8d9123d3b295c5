// The send pipeline: admission checks, the request, two-step charging and the stored answer.
#include "ai_chat/logic/chat_send_pipeline.h"

#include <QJsonDocument>
#include <QCoroSignal>
#include <chrono>

#include "ai_chat/logic/chat_auto_code_turn.h"
#include "ai_chat/logic/chat_failure_handler.h"
#include "ai_chat/logic/chat_log.h"
#include "ai_chat/logic/chat_session_store.h"
#include "ai_chat/logic/private_endpoint.h"
#include "ai_chat/logic/send_call.h"
#include "ai_chat/repository/impl/open_ai_repository.h"
#include "app/config/global_remote_config.h"
#include "app/config/proxy_choice.h"
#include "app/globals.h"
#include "app/platform/preferences.h"
#include "app/settings/deployment_settings.h"
#include "app/system_message/system_message.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/model/gpt4_data_model.h"
#include "authentication/repository/app_writer_repository.h"
#include "utils/coro.h"
#include "utils/salsa20_cipher.h"
#include "utils/signal_funnel.h"

namespace {

// Serves the log and the analytics only. The text for the user is made by ChatFailureHandler from
// the exception itself.
QString failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The question alone, or the whole conversation when context is on and web search is off.
ChatContext requestContext(const AiChatState &state, const UserStateBase &user, const QString &question) {
    // Web search wins over context: with both switched on, only the question is sent.
    if (user.useContext && !user.useNet) return state.session.contextApiData();
    return ChatContext{ChatEntry::user(question)};
}

// An answer message with the given text (every value named, so nothing is left to a default).
Message answerMessage(MsgStatus status, const QString &content, int cost = 0, int multiple = 1) {
    Message::AnswerValues values;
    values.content = content;
    values.cost = cost;
    values.multiple = multiple;
    return Message::answer(status, values);
}

// Tells the listeners that a send is over, whichever way it left.
struct AnswerFinishedOnExit {
    // The destructor runs at each co_return of send(), so the signal also follows a refused
    // question or a failed check, and comes after any awaited failure handling. Destructors are
    // noexcept by default, so an exception leaving a connected slot here would end the program.
    AiChatBloc *bloc;
    ~AnswerFinishedOnExit() { emit bloc->answerFinished(); }
};

}  // namespace

// ChatAutoCodeTurn receives *this while the pipeline is still being built, so its constructor may
// keep the reference but must not use the pipeline yet.
ChatSendPipeline::ChatSendPipeline(AppServices services, AiChatBloc &chat, ChatSessionStore &store,
                                   ChatFailureHandler &failures, AutoCodeContext &autoCodeContext)
    : _services(services),
      _chat(chat),
      _store(store),
      _failures(failures),
      _autoCode(std::make_unique<ChatAutoCodeTurn>(chat, store, *this, autoCodeContext)) {}

// Defaulted here because destroying the owned ChatAutoCodeTurn needs its complete type, which this
// file includes.
ChatSendPipeline::~ChatSendPipeline() = default;

// Runs the admission checks in a fixed order, then hands over to visitorChat or loggedInChat.
// Checks that need no stored question come first, so a refused version or GPT4 limit leaves no
// question row behind. Failures come back in two forms: an exception is caught here, while a
// marker in the answer is dealt with inside the two chat methods.
QCoro::Task<> ChatSendPipeline::send(QString question, AiChatBloc::OnCost onCost, AiChatBloc::OnSuccess onSuccess,
                                     UserState userState, bool autoResend, AiChatBloc::OnResend onResend) {
    const AnswerFinishedOnExit finished{&_chat};
    // A resend follows its own failed answer; any other question waits until the answer ends.
    if (!autoResend && _chat.refuseWhileAnswering()) co_return;
    // Counted only after the refusal above, so a refused question does not take over the number of
    // the answer still running. If send 6 runs, cancel() marks 6 as stopped, and the next send
    // gets 7 and is not touched by that mark.
    const quint64 serial = ++_sendSerial;
    if (!checkMinAppVersionCanContinue()) co_return;
    // Points into the userState parameter, which lives in the coroutine frame, so it stays valid
    // across the co_awaits. It is null for a visitor.
    const auto *authUser = std::get_if<UserAuthState>(&userState);
    if (authUser && authUser->useGPT4 && !checkGPT4Limit(userState)) co_return;
    // An answer that cannot be kept is neither asked for nor charged: the question's row goes first.
    if (!autoResend && !_store.saveLast(Message::ask(question))) {
        // Nothing has been requested or charged at this point. A resend skips the write, since its
        // question was stored by the first try.
        _services.toast().error(AiChatBloc::kStoreNotWritableText);
        co_return;
    }

    if (const auto *visitor = std::get_if<VisitorState>(&userState)) {
        co_await visitorChat(*visitor, autoResend, std::move(onResend), question, serial);
        co_return;
    }
    const UserAuthState user = *authUser;
    if (!checkLumoCoinCanContinue(user)) co_return;

    // Shared because the charging callbacks hold on to it while the request runs. onPreCost writes
    // preCost into it, and loggedInChat and onErrorFinal read that value to charge only the rest.
    auto call = std::make_shared<SendCall>();
    call->userState = user;
    call->onCost = std::move(onCost);
    call->onSuccess = std::move(onSuccess);
    call->useGPT4 = user.useGPT4;
    call->serial = serial;
    const QString key = user.usePrivateKey ? user.aiKeyState.value : user.serverKeyState.value;

    // C++ allows no co_await inside a catch block, so the exception is kept here and handled after
    // the block has ended.
    std::exception_ptr failure;
    try {
        co_await loggedInChat(call, user, question, autoResend, onResend);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    const QString text = failureText(failure);
    qCDebug(lcChatSend).noquote() << "send failed:" << text;
    _services.analytics().onError(QStringLiteral("send"), text);
    co_await _failures.handleRequestError(user, failure, std::move(onResend), question, user.usePrivateKey, key,
                                          user.useGPT4);
}

// Appends the empty slot the answer will fill. The state is set silently and the new id announced
// by its own signal. Progress and the final answer take over this generateId, so listeners can
// follow one message from start to end.
void ChatSendPipeline::addPlaceholder() {
    QList<Message> messages = _chat.state().session.messages.toList();
    messages.append(Message::answer(MsgStatus::start));
    _chat.setSilently(_chat.state().copyWith({.messages = MessageList(messages)}));
    emit _chat.answerPlaceholderAdded(messages.last().generateId);
}

// Prepares key, context and address, gets the answer from the plain stream or the auto-code turn,
// then charges and stores it. Exceptions are left to send(), which catches them. Markers go to
// handleStreamRequestError from here, because only this method can supply the stop charge.
QCoro::Task<> ChatSendPipeline::loggedInChat(std::shared_ptr<SendCall> call, UserAuthState user, QString question,
                                             bool autoResend, AiChatBloc::OnResend onResend) {
    QString key = user.usePrivateKey ? user.aiKeyState.value : user.serverKeyState.value;
    if (!user.serverKeyState.usable() && !user.aiKeyState.usable()) {
        _store.saveLast(Message::system(randomOneErrorMessage(_services.platform, _services.random,
                                                              QStringLiteral("::::||key_empty::::||"),
                                                              QStringLiteral("服务器不稳定，请报告管理员并重启APP ~")),
                                        MsgStatus::error),
                        false);
        // Ends before a placeholder is added, so no empty answer slot is left in the conversation.
        co_return;
    }
    // A resend goes on in the slot of the first try. Another placeholder would leave the old one
    // behind.
    if (!autoResend) addPlaceholder();
    // Taken before the resend delay, so the request carries the conversation as it stood when the
    // send began, whatever happens during the wait.
    const ChatContext context = requestContext(_chat.state(), user, question);
    // Keeps the user's or server key before GPT4 puts its own in the way. The auto-code turn is
    // given both.
    const QString translateKey = key;
    if (user.useGPT4) key = gpt4ApiKey();
    // Stays 0 unless onPreCost charges in advance, in which case the final charge below is the
    // full cost.
    call->preCost = 0;
    if (autoResend) co_await waitResendDelay(call->serial);

    // The user's own service takes the user's key and model; the proxy gets neither.
    const std::optional<PrivateEndpoint> own = PrivateEndpoint::forState(_services.preferences, user);
    const QString proxyUrl = own ? own->root : proxyChoice().getProxyUrl(user.useGPT4);
    const QString model = own ? own->model : QString();
    OpenAiAnswer answer;
    // A stop during the delay finds no request to close. The cancel marker made here sends it down
    // the same path as a stream that was cancelled.
    if (stopped(call->serial)) {
        answer = OpenAiAnswer::marker(OpenAiMarkers::cancel);
    } else if (user.useApp) {
        answer = co_await _autoCode->run(call, question, translateKey, key, proxyUrl, model);
    } else {
        // Callbacks are named before the co_await: GCC 12 destroys a lambda temporary of a co_await
        // expression twice, which releases the captured call twice.
        const int multiple = call->multiple();
        // The lambda holds the SendCall by shared pointer, so it stays alive for as long as the
        // repository keeps the callback.
        PreCostCallback preCost = [this, call](int usedToken, bool isTest) {
            return onPreCost(call, usedToken, isTest);
        };
        ChatProcessingCallback progress = [this, multiple](const ChatProgress &p) { onChatProcessing(p, multiple); };
        answer = co_await _chat.openAiRepository()->chatStream(_chat.state().openAiConfig, std::move(preCost),
                                                               std::move(progress), context, proxyUrl, key, user.useApp,
                                                               user.useGPT4, user.useNet, model);
    }
    const int multiple = call->multiple();
    if (answer.showResult.startsWith(OpenAiMarkers::kPrefix)) {
        // The handler calls this for the cancel marker only, so a stopped answer is charged for
        // what arrived and a failed one is not.
        ChatFailureHandler::OnErrorFinal onFinal = [this, call](bool flag) { onErrorFinal(call, flag); };
        co_await _failures.handleStreamRequestError(answer.showResult, user, std::move(onResend), question,
                                                    user.useGPT4, std::move(onFinal));
        co_return;
    }
    // Second step of the charge: the tokens of the whole answer less those taken in advance. With
    // 1200 tokens, 300 charged before and a multiple of 10, this step takes 900 * 10 = 9000, which
    // together with the earlier 3000 makes 12000. It is detached, so storing the answer does not
    // wait for the backend.
    xingyu::detach(cost(user, answer.costTokens - call->preCost, multiple, call->onCost), "cost");
    if (call->onSuccess) call->onSuccess(answer.costTokens, double(multiple), user.useGPT4, answer.showResult);
    Message stored = Message::answer(MsgStatus::typing, {.content = answer.showResult,
                                                         .cost = answer.costTokens,
                                                         .multiple = multiple,
                                                         .subType = answer.subType,
                                                         .realContent = answer.realResult,
                                                         .extraJson = answer.extraJson,
                                                         .reasoning = answer.reasoning,
                                                         .reasoningMs = answer.reasoningMs});
    const MessageList &messages = _chat.state().session.messages;
    // The stored answer replaces the slot under the same id. A new id would look like another
    // message to whoever follows the placeholder.
    if (!messages.isEmpty()) stored.generateId = messages.lastHeader().generateId;
    if (!_store.saveLast(stored, false, false)) _services.toast().error(AiChatBloc::kAnswerNotWritableText);
    _chat.emitState(_chat.state().copyWith({.sessionMessageCost = answer.costTokens}));
}

// The visitor's counterpart of loggedInChat. It passes no pre-charge callback, uses a multiple of
// 1 and calls no cost(), so nothing is charged. It needs its own catch, because send() calls it
// outside its try block.
QCoro::Task<> ChatSendPipeline::visitorChat(VisitorState userState, bool autoResend, AiChatBloc::OnResend onResend,
                                            QString question, quint64 serial) {
    // Checked before the placeholder is added, so there is no slot to clear when the key is
    // missing.
    if (!userState.aiKeyState.usable()) {
        _chat.sayNoKey();
        co_return;
    }
    const QString key = userState.aiKeyState.value;
    std::exception_ptr failure;
    try {
        // A resend reuses the slot of the first try, so no stale placeholder stays behind.
        if (!autoResend) addPlaceholder();
        const ChatContext context = requestContext(_chat.state(), userState, question);
        if (autoResend) co_await waitResendDelay(serial);
        // Starts out as cancelled and is replaced only if a request is really made, so a stop
        // during the delay needs no branch of its own.
        OpenAiAnswer answer = OpenAiAnswer::marker(OpenAiMarkers::cancel);
        if (!stopped(serial)) {
            ChatProcessingCallback progress = [this](const ChatProgress &p) { onChatProcessing(p, 1); };
            // Named before the co_await: GCC 12 destroys temporaries of a co_await expression twice.
            const std::optional<PrivateEndpoint> own = PrivateEndpoint::forState(_services.preferences, userState);
            const QString url = own ? own->root : proxyChoice().getProxyUrl();
            const QString model = own ? own->model : QString();
            answer = co_await _chat.openAiRepository()->chatStream(_chat.state().openAiConfig, {}, std::move(progress),
                                                                   context, url, key, userState.useApp, false,
                                                                   userState.useNet, model);
        }
        if (answer.showResult.startsWith(QStringLiteral("::"))) {
            // No stop charge is passed. Of the resends, only the one for an empty answer is open
            // to a visitor, as the fresh key needs a logged-in user.
            co_await _failures.handleStreamRequestError(answer.showResult, userState, std::move(onResend), question,
                                                        false);
            co_return;
        }
        Message stored = answerMessage(MsgStatus::typing, answer.showResult);
        stored.reasoning = answer.reasoning;
        stored.reasoningMs = answer.reasoningMs;
        const MessageList &messages = _chat.state().session.messages;
        if (!messages.isEmpty()) stored.generateId = messages.lastHeader().generateId;
        if (!_store.saveLast(stored, false, false)) _services.toast().error(AiChatBloc::kAnswerNotWritableText);
        // The token count is for display only here.
        _chat.emitState(_chat.state().copyWith({.sessionMessageCost = answer.costTokens}));
    } catch (...) {
        failure = std::current_exception();
    }
    // Passing true for usePrivateKey makes 401 and 429 show the text about the user's key.
    // handleRequestError resends only for a logged-in user, so a visitor's exception ends in a
    // notice, or in a kept partial answer if it was a stop.
    if (failure)
        co_await _failures.handleRequestError(userState, failure, std::move(onResend), question, true, key, false);
}

// No configured minimum means no limit. Otherwise a true result of checkVersion blocks the send,
// and the configured content is stored as an ordinary finished answer.
bool ChatSendPipeline::checkMinAppVersionCanContinue() {
    const GlobalRemoteConfig &config = remoteConfig();
    if (config.minAppVersionString.isEmpty() ||
        !GlobalRemoteConfig::checkVersion(appVersion(), config.minAppVersionString))
        return true;
    _store.saveLast(answerMessage(MsgStatus::success, config.minAppVersionContent));
    return false;
}

// Refuses only on a readable record with a key and a balance below one of its limits. A feature
// switched off, no record, a failed decryption or a malformed document all let the question pass,
// so a damaged preference cannot lock the user out.
bool ChatSendPipeline::checkGPT4Limit(const UserState &userState) {
    const auto *user = std::get_if<UserAuthState>(&userState);
    if (!user) return true;
    if (!remoteConfig().funcEnable(QStringLiteral("EnableNewGPT4ApiKeyRequest"), currentUserId(), _services.platform))
        return true;
    GPT4DataModel record;
    try {
        const QString stored = _services.preferences.getString(AppWriterRepository::kGPT4RequestDataKey);
        if (stored.isEmpty()) return true;
        // Text that decrypts to something other than a JSON object is caught by the next check,
        // while an exception on the way is caught below. Both let the question pass.
        const QJsonDocument doc = QJsonDocument::fromJson(_services.deployment.cipher().decrypt(stored).toUtf8());
        if (!doc.isObject()) return true;
        record = GPT4DataModel::fromJson(doc.object());
    } catch (const std::exception &e) {
        qCInfo(lcChatSend) << "checkGPT4Limit: record unreadable, passing:" << e.what();
        return true;
    }
    if (record.key.isEmpty()) return true;
    const qint64 daily = user->performance.coin;
    const qint64 permanent = user->performance.coinVip;
    QString text;
    // The first limit missed decides the text. With limits of 100 daily, 50 permanent and 200 in
    // total, a balance of 120 and 60 passes the first two but fails the third, as 180 is less than
    // 200.
    if (daily < record.lumoCoinLimit) {
        text = randomOneCopywritingMessageP(_services.platform, _services.random, QStringLiteral("kGPT4Limit1CKey"),
                                            QStringLiteral("对不起，您的免费屿值，低于限制: xxxxx, 暂时无法使用 GPT4!"),
                                            QString::number(record.lumoCoinLimit));
    } else if (permanent < record.lumoCoinVipLimit) {
        text = randomOneCopywritingMessageP(_services.platform, _services.random, QStringLiteral("kGPT4Limit2CKey"),
                                            QStringLiteral("对不起，您的永久屿值，低于限制: xxxxx, 暂时无法使用 GPT4, "
                                                           "永久屿值可以在我的页面查看，可以通过邀请朋友获得!"),
                                            QString::number(record.lumoCoinVipLimit));
    } else if (daily + permanent < record.lumoCoinTotalLimit) {
        text = randomOneCopywritingMessageP(
            _services.platform, _services.random, QStringLiteral("kGPT4Limit3CKey"),
            QStringLiteral("对不起，您的 免费屿值 + 永久屿值，低于限制: xxxxx, 暂时无法使用 GPT4, "
                           "永久屿值可以在我的页面查看，可以通过邀请朋友获得!"),
            QString::number(record.lumoCoinTotalLimit));
    } else {
        return true;
    }
    _store.saveLast(answerMessage(MsgStatus::error, text));
    return false;
}

// Asks only whether anything is left, since the cost is not known yet: 0 daily and 5 permanent
// coins pass. onPreCost later compares the balance with the tokens really needed. A user with a
// private key passes with any balance.
bool ChatSendPipeline::checkLumoCoinCanContinue(const UserAuthState &user) {
    if (user.performance.coin + user.performance.coinVip > 0 || user.usePrivateKey) return true;
    _store.saveLast(
        answerMessage(
            MsgStatus::success,
            QStringLiteral(
                "当前屿值不足，请明天再来体验，或者到个人页面获取永久屿值，Android/Windows/Mac 已支持充值 ~")),
        false);
    return false;
}

// First step of the charge, called with the token count of the request. False means the balance
// does not cover it, true that the request may go on. With isTest only the balance is checked: no
// hint, no charge, and preCost stays as it was.
std::optional<bool> ChatSendPipeline::onPreCost(const std::shared_ptr<SendCall> &call, int usedToken, bool isTest) {
    const int multiple = call->multiple();
    // Widened before multiplying, so a large token count cannot overflow int. For example, 1500
    // tokens at a multiple of 10 need 15000 coins, and a balance of 10000 + 4000 is refused.
    const qint64 preLumoCost = qint64(usedToken) * multiple;
    const auto &performance = call->userState.performance;
    // A private key without GPT4 is exempt, matching cost(), which charges nothing in that case.
    // The two conditions must change together.
    if (performance.coin + performance.coinVip < preLumoCost && (!call->userState.usePrivateKey || call->useGPT4))
        return false;
    if (isTest) return true;
    // Reaching the user's limit exactly already shows the hint. It only informs: the charge and
    // the request go on.
    if (preLumoCost >= _chat.state().openAiConfig.maxLumoCoinHintSize) {
        QString text = randomOneCopywritingMessage(
            _services.platform, _services.random, QStringLiteral("kLumoCoinHintCKey"),
            QStringLiteral("本次询问至少会扣除 xxxxx 屿值，已经达到您设置的限额。如果不需要提示，请到 "
                           "<我的->对话参数配置> 页面进行设置!"));
        _services.toast().successD(text.replace(QStringLiteral("xxxxx"), QString::number(preLumoCost)), 6);
    }
    // Kept in tokens, before the multiple is applied, because loggedInChat and onErrorFinal
    // subtract it from token counts and multiply afterwards.
    call->preCost = usedToken;
    xingyu::detach(cost(call->userState, usedToken, multiple, call->onCost), "preCost");
    return true;
}

// Called for each progress report of a stream. It replaces the last message by one in the waiting
// state with the text so far, then writes the same to the store. The cost put here is what
// onErrorFinal charges if the user stops the answer.
void ChatSendPipeline::onChatProcessing(const ChatProgress &progress, int multiple) {
    // The answer slot keeps its generateId; its text is shared with the request, not copied.
    const AiChatState &state = _chat.state();
    const MessageList &messages = state.session.messages;
    Message waiting;
    waiting.type = Message::kTypeAnswer;
    waiting.status = MsgStatus::waiting;
    waiting.cost = progress.costTokens;
    waiting.multiple = multiple;
    waiting.reasoningMs = progress.reasoningMs;
    // An empty list has no slot whose id could be kept, so the message gets a new one.
    waiting.generateId = messages.isEmpty() ? Message::newGenerateId() : messages.lastHeader().generateId;
    // Copied before waiting is moved into the new state. savePartial needs the values afterwards
    // and gets the text separately.
    const Message header = waiting;
    _chat.emitState(
        state.copyWith({.messages = messages.withStreamingLast(std::move(waiting), progress.text, progress.reasoning),
                        .sessionMessageCost = progress.costTokens}));
    // Kept as it grows, so a crash loses at most the last moments of it.
    _store.savePartial(header, progress.text, progress.reasoning);
}

// Takes tokens times multiple from the account and reports the result through onCost. Visitors and
// private keys without GPT4 are not charged. If the backend returns no Coin, onCost is not called
// and the shown balance stays as it is.
QCoro::Task<> ChatSendPipeline::cost(UserState userState, qint64 tokens, int multiple, AiChatBloc::OnCost onCost) {
    const auto *user = std::get_if<UserAuthState>(&userState);
    if (!user) co_return;
    if (user->usePrivateKey && !user->useGPT4) co_return;
    const std::optional<Coin> coin =
        co_await _chat.appWriterRepository()->cutDownCoin(user->performance.userId, qint64(multiple) * tokens);
    if (coin && onCost) onCost(*coin);
}

// Settles a stopped answer. The last message still carries the cost of the latest progress report:
// stopped at 800 tokens with 300 charged in advance, another 500 times the multiple is due.
// onSuccess is called as well, with the partial text.
void ChatSendPipeline::onErrorFinal(const std::shared_ptr<SendCall> &call, bool flag) {
    const MessageList &messages = _chat.state().session.messages;
    if (!flag || messages.isEmpty()) return;
    // A copy, because the callbacks below may change the chat state that the list belongs to.
    const Message last = messages.last();
    const int multiple = call->multiple();
    xingyu::detach(cost(call->userState, last.cost - call->preCost, multiple, call->onCost), "stopCost");
    if (call->onSuccess) call->onSuccess(last.cost, double(multiple), call->useGPT4, last.content);
}

// Waits the configured seconds before a resend, or less if the user stops. A negative value means
// no wait. The method does not report which of the two ended it, so both callers ask stopped()
// again before they send a request.
QCoro::Task<> ChatSendPipeline::waitResendDelay(quint64 serial) {
    const int seconds = remoteConfig().networkParam.resendDelay;
    // A stop that came before the connection below would never be signalled again, so it has to be
    // asked for here or the full delay would pass.
    if (seconds < 0 || stopped(serial)) co_return;
    // A local object, so its connection to the chat ends with this wait.
    xingyu::SignalFunnel stop;
    QObject::connect(&_chat, &AiChatBloc::sendStopped, &stop, &xingyu::SignalFunnel::fired);
    co_await qCoro(&stop, &xingyu::SignalFunnel::fired, std::chrono::seconds(seconds));
}

void ChatSendPipeline::cancel() {
    // A send between its steps (credentials, resend delay) has no request to close: it ends on
    // this mark when it reaches the next one.
    _stoppedSerial = _sendSerial;
    _chat.openAiRepository()->cancelRequest();
    _autoCode->cancel();
    // Wakes a send that sits in waitResendDelay. It must come after the mark above, because the
    // woken send checks stopped() and would otherwise go on with its request.
    emit _chat.sendStopped();
}

ProxyChoice ChatSendPipeline::proxyChoice() const {
    return ProxyChoice(remoteConfig(), _services.preferences, _services.random, _services.platform,
                       _services.deployment);
}
