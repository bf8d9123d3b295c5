/*
 * Starts a question and prepares what happens around its answer. sendMessage takes one snapshot of
 * the user state, starts the side work, and passes the callbacks from makeSendCallbacks to the
 * chat controller, which uses them for charges, reporting and a resend. chooseHelpEntry either
 * feeds a prompt back through ask or shows a fixed question and answer locally.
 */
#include "ai_chat/logic/send_message.h"

#include "ai_chat/logic/chat_update.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/repository/app_writer_repository.h"
#include "authentication/user/user_bloc.h"
#include "utils/coro.h"

namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

QString realNumberText(double value) {
    // Whole values get one decimal, others up to 15 significant digits, which hides binary
    // rounding: 0.1 + 0.2 gives "0.3". The value must fit in qint64 for the cast to be defined.
    if (value == static_cast<double>(static_cast<qint64>(value))) return QString::number(value, 'f', 1);
    return QString::number(value, 'g', 15);
}

SendCallbacks makeSendCallbacks(const AppServices &services, const ChatLogicContext &context, const QString &text,
                                const UserState &userState) {
    SendCallbacks callbacks;
    const LoggingUploader analytics = services.analytics();
    // The callbacks capture these raw pointers, so the objects behind them must outlive any send
    // still running.
    const PlatformInfo *platform = &services.platform;
    UserBloc *userBloc = context.userBloc;
    AiChatBloc *chat = context.aiChatBloc;
    AppWriterRepository *repository = context.appWriterRepository;

    callbacks.onCost = [userBloc](const Coin &coin) {
        if (userBloc) userBloc->updateUser({.coin = coin.coin, .coinVip = coin.coinVip});
    };
    callbacks.onSuccess = [analytics, platform, chat, repository, text](int cost, double multiple, bool useGPT4,
                                                                        const QString &answer) {
        analytics.onEventTwo(QStringLiteral("answer"), LoggingUploader::chatPageName(), 0,
                             QStringLiteral("{\"cost\": ") + QString::number(cost) +
                                 QStringLiteral(", \"multiple\": ") + realNumberText(multiple) +
                                 QStringLiteral(", \"useGPT4\": ") + boolText(useGPT4) + QStringLiteral("}"));
        if (!repository) return;
        // The user id and the feature switch are read when the answer is reported, not when the
        // question is sent.
        const QString userId = currentUserId();
        const bool newLog = remoteConfig().funcEnable(QStringLiteral("EnableNewLogRequest"), userId, *platform,
                                                      {.defaultValue = false, .needLogin = true});
        // The longer request adds the question, the answer and the session id; otherwise only the
        // cost, multiple, model flag and user id are sent.
        if (newLog && !chat->state().realMessages().isEmpty()) {
            xingyu::detach(
                repository->requestLog(cost, multiple, useGPT4, userId, text, answer, chat->requestSessionId()),
                "requestLog");
        } else {
            xingyu::detach(repository->requestLog(cost, multiple, useGPT4, userId), "requestLog");
        }
    };
    const bool useGPT4 = common(userState).useGPT4;
    // Copied out so that onResend holds its own callbacks and does not depend on the struct being
    // returned.
    const AiChatBloc::OnCost onCost = callbacks.onCost;
    const AiChatBloc::OnSuccess onSuccess = callbacks.onSuccess;
    callbacks.onResend = [userBloc, chat, useGPT4, onCost, onSuccess](const QString &key, const QString &question,
                                                                      bool) {
        // An empty key changes nothing and the question is simply sent again. Otherwise the model
        // flag of the original question decides which key is replaced.
        if (!key.isEmpty()) {
            if (!useGPT4) {
                if (userBloc) xingyu::detach(userBloc->updateKey(key), "updateKey");
            } else {
                setGpt4ApiKey(key);
            }
        }
        // Read again because the user state may have changed since the question was first sent;
        // without a user controller the resend runs as a visitor.
        const UserState current = userBloc ? userBloc->state() : UserState(VisitorState{});
        // Without onResend: a resent question is never resent again.
        xingyu::detach(chat->send(question, onCost, onSuccess, current, true), "resend");
    };
    return callbacks;
}

QCoro::Task<> sendMessage(AppServices services, ChatLogicContext context, QString text) {
    // Comes first, so a refused question starts no refresh, announcement check or analytics event.
    if (context.aiChatBloc->refuseWhileAnswering()) co_return;
    // Copied before the refresh starts, so the event, the callbacks and the send all work from the
    // same state even if the refresh changes the user.
    const UserState userState = context.userBloc->state();
    if (context.appRepository)
        xingyu::detach(chatUpdate(services, context.appWriterRepository, context.appRepository, context.userBloc),
                       "chatUpdate");
    if (context.checkAnnouncement) context.checkAnnouncement(QStringLiteral("question"));
    services.analytics().onEventTwo(
        QStringLiteral("ask"), LoggingUploader::chatPageName(), 0,
        QStringLiteral("{\"useGPT4\": ") +
            boolText(GlobalRemoteConfig::sEnableGPT4(common(userState).useGPT4, services.platform)) +
            QStringLiteral("}"));
    const SendCallbacks callbacks = makeSendCallbacks(services, context, text, userState);
    co_await context.aiChatBloc->send(text, callbacks.onCost, callbacks.onSuccess, userState, false,
                                      callbacks.onResend);
}

void chooseHelpEntry(AiChatBloc &chat, const QString &question, const QString &answer, bool isPrompt,
                     const std::function<void(const QString &text)> &ask) {
    // Checked before the branch because a locally shown entry does not pass through sendMessage
    // and its check.
    if (chat.refuseWhileAnswering()) return;
    if (isPrompt) {
        ask(answer);
        return;
    }
    chat.askSystem(question);
    chat.system(answer);
}
