/*
 * Keeps the chat page's displayed values in step with the chat and user blocs and runs the flows a
 * press starts. A state change of either bloc leads to refresh(), which derives the values from
 * both states, compares them with the stored ones and signals the differences. The press flows are
 * coroutines that change the blocs, and the page follows through refresh(). Where a flow needs the
 * user, it first starts waiting for the answer signal, then emits the request, then awaits the
 * answer.
 */
#include "ai_chat/view_model/chat_page_model.h"

#include <QCoroSignal>
#include <algorithm>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/logic/private_endpoint.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/system_message/system_message.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/user/user_bloc.h"

namespace {

const QString kBusyText = QStringLiteral("当前有未完成的对话，请先停止发送或等待！");

// For a state other than UserAuthState, get_if gives null and the account's flag goes in as false;
// the remote config then decides from that and the platform.
bool gpt4Available(const PlatformInfo &platform, const UserState &state) {
    const auto *user = std::get_if<UserAuthState>(&state);
    return GlobalRemoteConfig::sEnableGPT4(user && user->performance.enableGPT4, platform);
}

bool netEnabled(const PlatformInfo &platform) {
    return remoteConfig().funcEnable(QStringLiteral("EnableNet"), currentUserId(), platform);
}

bool autoCodeEnabled(const PlatformInfo &platform) {
    return remoteConfig().funcEnable(QStringLiteral("EnableAutoCode"), currentUserId(), platform, {.needLogin = true});
}

// Why a switch is not offered, as the warning a press on it gets.
QString hiddenReason(ChatPageModel::Switch which, const UserState &state) {
    // The ravo mode hides both the context and the web search switch, so for web search it is
    // named ahead of the feature being closed.
    const bool app = common(state).useApp;
    switch (which) {
        case ChatPageModel::Switch::context:
            return QStringLiteral("ravo 模式下不能切换上下文");
        case ChatPageModel::Switch::gpt4:
            return QStringLiteral("当前账号暂未开放 GPT4");
        case ChatPageModel::Switch::net:
            return app ? QStringLiteral("ravo 模式下不能联网") : QStringLiteral("联网功能暂未开放");
        case ChatPageModel::Switch::ravo:
            return isVisitor(state) ? QStringLiteral("ravo 需要登录后才能使用，请先登录")
                                    : QStringLiteral("ravo 功能暂未开放");
    }
    return {};
}

}  // namespace

ChatPageModel::ChatPageModel(AppServices services, AiChatBloc *chat, UserBloc *user, QObject *parent)
    : QObject(parent), _services(services), _chat(chat), _user(user) {
    connect(chat, &AiChatBloc::stateChanged, this, [this] { refresh(); });
    connect(user, &UserBloc::stateChanged, this, [this] { refresh(); });
    // Fills the stored values at once, so the getters are right before the first state change. The
    // signals of this pass reach nobody, as nothing can be connected to the model yet.
    refresh();
}

// The match is exact and case-sensitive: "gpt4" is found, "GPT4" gives nullopt.
std::optional<ChatPageModel::Switch> ChatPageModel::switchByName(const QString &name) {
    if (name == QLatin1String("context")) return Switch::context;
    if (name == QLatin1String("gpt4")) return Switch::gpt4;
    if (name == QLatin1String("net")) return Switch::net;
    if (name == QLatin1String("ravo")) return Switch::ravo;
    return std::nullopt;
}

namespace {

// The result points into the list passed in, so it must not outlive that list; null when the list
// is empty or holds only system messages.
const Message *lastReal(const MessageList &messages) {
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const Message &m = i == messages.size() - 1 ? messages.lastHeader() : messages.at(i);
        if (m.type != Message::kTypeSystem) return &m;
    }
    return nullptr;
}

}  // namespace

// Compares the last real message of both states. A newly added question follows to the end even
// when the user has scrolled up, because its id differs from the one before; an answer that goes
// from typing to success follows only when atBottom is true.
bool ChatPageModel::followsState(const AiChatState &previous, const AiChatState &current, bool atBottom) {
    if (previous.selectMode != current.selectMode) return false;
    const Message *now = lastReal(current.session.messages);
    if (!now) return false;
    if (now->status == MsgStatus::waiting) return atBottom;
    // The end of an answer the user scrolled away from while it streamed leaves him where he is.
    const Message *before = lastReal(previous.session.messages);
    // Only the earlier status is tested for running, so a step from waiting to typing of the same
    // answer counts here as well and also follows only from the bottom.
    const bool streamEnds = before && before->generateId == now->generateId && now->type == Message::kTypeAnswer &&
                            (before->status == MsgStatus::waiting || before->status == MsgStatus::typing);
    return !streamEnds || atBottom;
}

// Each value is stored before its signal goes out, so a slot that reads the matching getter sees
// the new one. Values handled further down are still the old ones at that moment.
void ChatPageModel::refresh() {
    const AiChatState &chat = _chat->state();
    const UserState &state = _user->state();
    const UserStateBase &c = common(state);

    const bool busy = chat.busy();
    if (busy != _busy) {
        _busy = busy;
        emit busyChanged(busy);
    }
    // A streamed piece changes neither the count nor the context the hint is priced on (an answer
    // joins the context once it succeeded), and reading them would walk the whole conversation.
    const bool piece = onlyStreamingPiece(chat.session.messages);
    // Must come after onlyStreamingPiece(), which compares the new list with the one kept here
    // from the previous refresh.
    _seenMessages = chat.session.messages;
    const int real = piece ? _realMessageCount : int(chat.session.realMessageCount());
    if (real != _realMessageCount) {
        // clearEnabled() is derived from _realMessageCount, so its old value has to be read before
        // the count is overwritten. A count going from 0 to 1 signals both changes, from 1 to 2
        // only the count.
        const bool wasEnabled = clearEnabled();
        _realMessageCount = real;
        emit realMessageCountChanged(real);
        if (wasEnabled != clearEnabled()) emit clearEnabledChanged(clearEnabled());
    }

    const bool gpt4 = gpt4Available(_services.platform, state);
    const bool autoCode = autoCodeEnabled(_services.platform);
    // The rows must stay in the order of the Switch enumerators, since the index is cast to a
    // Switch below and switchView() and toggle() index by it. The second value is the user's
    // setting, kept even while the switch is not visible.
    const SwitchView views[4] = {
        {!c.useApp, c.useContext, c.useContext ? QStringLiteral("上下文 ✔") : QStringLiteral("上下文 ✘")},
        {gpt4, c.useGPT4, c.useGPT4 ? QStringLiteral("GPT4 ✔") : QStringLiteral("GPT4 ✘")},
        {netEnabled(_services.platform) && !c.useApp, c.useNet,
         c.useNet ? QStringLiteral("联网 ✔") : QStringLiteral("联网 ✘")},
        {autoCode, c.useApp, c.useApp ? QStringLiteral("ravo ✔") : QStringLiteral("ravo ✘")},
    };
    for (int i = 0; i < 4; ++i) {
        if (views[i] == _switches[i]) continue;
        _switches[i] = views[i];
        emit switchChanged(Switch(i));
    }

    QString left;
    // The ravo setting counts only while the feature is available; otherwise the context part is
    // shown. With a contextSize of 5, 3 real messages give "上下文(3条) ✔" and 9 give "上下文(5条) ✔".
    if (c.useApp && autoCode)
        left = QStringLiteral("ravo");
    else if (c.useContext)
        left = QStringLiteral("上下文(") + QString::number(std::min(real, chat.openAiConfig.contextSize)) +
               QStringLiteral("条) ✔");
    else
        left = QStringLiteral("上下文 ✘");
    // On the user's own service the model is the one chosen there.
    const std::optional<PrivateEndpoint> own = PrivateEndpoint::forState(_services.preferences, state);
    const QString model = own ? own->model : c.useGPT4 && gpt4 ? QStringLiteral("GPT4") : QStringLiteral("GPT3.5");
    const QString text = left + QStringLiteral(" | ") + model;
    // The first setting that holds decides the colour, so GPT4 together with web search is black.
    const QString color = c.useGPT4      ? QStringLiteral("#000000")
                          : c.useNet     ? QStringLiteral("#2196F3")
                          : c.useContext ? QStringLiteral("#673AB7")
                                         : QStringLiteral("#9E9E9E");
    if (text != _indicatorText || color != _indicatorColor) {
        _indicatorText = text;
        _indicatorColor = color;
        emit indicatorChanged();
    }

    const QString hint = piece ? _inputHint : computeHint();
    if (hint != _inputHint) {
        _inputHint = hint;
        emit inputHintChanged(hint);
    }
}

// Waiting to typing of the same answer is a piece; typing to success is not, so the refresh at the
// end of an answer counts and prices the conversation again.
bool ChatPageModel::onlyStreamingPiece(const MessageList &messages) const {
    if (!MessageList::changedInPlace(_seenMessages, messages)) return false;
    const Message &before = _seenMessages.lastHeader();
    const Message &after = messages.lastHeader();
    return before.type != Message::kTypeAsk && after.type == before.type && before.status != MsgStatus::success &&
           after.status != MsgStatus::success;
}

QString ChatPageModel::computeHint() const {
    std::optional<std::pair<double, double>> range;
    try {
        const UserState &state = _user->state();
        const UserStateBase &c = common(state);
        range = _chat->state().mayNextTokenCost(_services.platform, c.useContext, c.useGPT4, usePrivateKey(state),
                                                c.useApp);
    } catch (...) {
        // A failure while pricing ends as the plain prompt instead of leaving refresh() halfway
        // through.
        range.reset();
    }
    if (!range) return QStringLiteral("请输入内容...");
    // The operators may charge a reasoning model's thinking too: then the hint says so.
    const QString note = remoteConfig().chargesReasoning(currentUserId(), _services.platform)
                             ? QStringLiteral("屿值(仅供参考，思考过程也计费)")
                             : QStringLiteral("屿值(仅供参考)");
    // The casts drop the fraction: a range of 3.7 to 12.9 reads "3 - 12".
    return QStringLiteral("请输入内容,预计花费") + QString::number(qint64(range->first)) + QStringLiteral(" - ") +
           QString::number(qint64(range->second)) + note;
}

// Only the ravo case suspends; the other presses are finished when the call returns.
QCoro::Task<bool> ChatPageModel::toggle(Switch which) {
    // A copy, so c keeps the settings from before the press while refresh() runs slots and the
    // bloc changes.
    const UserState state = _user->state();
    const UserStateBase &c = common(state);
    // The row reads the states anew; a front end may press between two updates.
    refresh();
    if (!_switches[int(which)].visible) {
        _services.toast().warning(hiddenReason(which, state));
        co_return false;
    }
    switch (which) {
        case Switch::context:
            co_return _user->toggleUseContext();
        case Switch::gpt4:
            if (gpt4ApiKey().isEmpty()) {
                _services.toast().toast(QStringLiteral("暂时无法启用GPT4, 请重启或等待能力开放!"));
                co_return false;
            }
            // c holds the setting before the press, so the cost warning appears when GPT4 is being
            // turned on, not off.
            if (!c.useGPT4) {
                _services.toast().success(randomOneCopywritingMessage(
                    _services.platform, _services.random, QStringLiteral("kUseGPT4HintCKey"),
                    QStringLiteral("GPT4更聪明，但费用是GPT3.5的") + QString::number(remoteConfig().gpt4Fee) +
                        QStringLiteral("倍左右，默认关闭上下文，请谨慎使用！")));
            }
            co_return _user->toggleUseGPT4();
        case Switch::net:
            if (!c.useNet)
                _services.toast().success(randomOneCopywritingMessage(
                    _services.platform, _services.random, QStringLiteral("kUseNetHintCKey"),
                    QStringLiteral("联网后, 将无法联系上下文, 请依照自己的需求进行调整！")));
            co_return _user->toggleUseNet();
        case Switch::ravo:
            co_return co_await toggleApp();
    }
    co_return false;
}

QCoro::Task<bool> ChatPageModel::toggleApp() {
    // Held by value because the coroutine may wait long for the user, and the decisions below
    // belong to the state at the time of the press.
    const UserStateBase before = common(_user->state());
    // Entering page generation turns GPT4 off.
    const bool dropGPT4 = before.useGPT4 && !before.useApp;
    // With nothing to lose, no question is asked. Clearing is awaited first, so the mode changes
    // on an emptied conversation.
    if (_chat->state().realMessages().isEmpty()) {
        co_await _chat->clear();
        const bool kept = _user->toggleUseApp();
        // kept stands last on purpose: put first, a false would short-circuit the expression and
        // GPT4 would not be toggled.
        co_return (!dropGPT4 || _user->toggleUseGPT4()) && kept;
    }
    if (_chat->state().busy()) {
        _services.toast().warning(kBusyText);
        co_return false;
    }
    // A QCoro task runs at once up to its first suspension, so the wait is connected before the
    // request goes out. Called after the emit, it would miss a front end that answers directly
    // from its slot, and the flow would hang.
    auto answer = waitForAppChoice();
    emit appChoiceRequested(
        QStringLiteral("清空提示"),
        randomOneCopywritingMessage(_services.platform, _services.random,
                                    before.useApp ? QStringLiteral("kCloseAppCKey") : QStringLiteral("kUseAppCKey"),
                                    QStringLiteral("需要清空或者保存当前消息，是否继续？")));
    const AppChoice choice = co_await answer;
    if (choice == AppChoice::cancel) co_return false;
    if (choice == AppChoice::clear) {
        co_await _chat->clear();
        const bool kept = _user->toggleUseApp();
        co_return (!dropGPT4 || _user->toggleUseGPT4()) && kept;
    }
    UserBloc *user = _user;
    // Starts right here and suspends at the title question, so the request is already out when the
    // next statement runs. The mode toggle is passed as the callback, so dismissing the title
    // leaves the mode as it was.
    auto saved = saveSession([user] { user->toggleUseApp(); });
    // At once, not after the save.
    if (dropGPT4) _user->toggleUseGPT4();
    co_return co_await saved;
}

QCoro::Task<ChatPageModel::AppChoice> ChatPageModel::waitForAppChoice() {
    const AppChoice choice = co_await qCoro(this, &ChatPageModel::appChoiceAnswered);
    co_return choice;
}

// A confirmed empty title comes back as an empty string; only a dismissed dialog gives nullopt.
QCoro::Task<std::optional<QString>> ChatPageModel::waitForSaveTitle() {
    const auto [title, confirmed] = co_await qCoro(this, &ChatPageModel::saveTitleAnswered);
    if (!confirmed) co_return std::nullopt;
    co_return title;
}

QCoro::Task<bool> ChatPageModel::saveSession(std::function<void()> confrim) {
    const QList<Message> real = _chat->state().realMessages();
    // Besides the warning, this guards real.first() below, which needs a non-empty list.
    if (real.isEmpty()) {
        _services.toast().warning(QStringLiteral("请先进行对话！"));
        co_return false;
    }
    // Waiting starts before the request is emitted, for the same reason as in toggleApp().
    auto answer = waitForSaveTitle();
    emit saveTitleRequested(
        QStringLiteral("保存对话"),
        randomOneCopywritingMessage(_services.platform, _services.random, QStringLiteral("kSaveHintCKey"),
                                    QStringLiteral("点击确定，会将当前对话保存到本地，同时清空页面，是否继续？")),
        real.first().content.left(20), QStringLiteral("输入对话标题"));
    const std::optional<QString> title = co_await answer;
    if (!title) co_return false;
    // Stored before the success is told, so a front end that ends right after it loses nothing.
    co_await _chat->saveSessionAndNewSession(*title);
    _services.toast().success(randomOneCopywritingMessage(_services.platform, _services.random,
                                                          QStringLiteral("kSaveSuccessCKey"),
                                                          QStringLiteral("保存成功，可到我的页面查看!")));
    _services.umActions().saveHistory();
    // Runs last, after the session is stored; the default argument is an empty function, which
    // must not be called.
    if (confrim) confrim();
    co_return true;
}

QCoro::Task<bool> ChatPageModel::clear() {
    if (_chat->state().busy()) {
        _services.toast().warning(kBusyText);
        co_return false;
    }
    co_await _chat->clear();
    // Reported after the clearing is done, so a press refused as busy is not counted.
    _services.analytics().onEvent(QStringLiteral("clean"), privateKeyMode() ? QStringLiteral("chatpage_offline")
                                                                            : QStringLiteral("chatpage_online"));
    co_return true;
}
