#include "cli/cli_app.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <chrono>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/logic/send_message.h"
#include "app/config/app_bloc.h"
#include "app/globals.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/user/user_bloc.h"
#include "cli/cli_analytics_sink.h"
#include "cli/cli_output.h"
#include "cli/cli_toast_sink.h"

using namespace std::chrono_literals;

namespace {

// Bounds of the waits for the controllers; generous because answers stream for a while.
constexpr auto kPoll = 20ms;
constexpr auto kAnswerWait = 1s;
constexpr int kAnswerWaits = 300;  // 5 minutes
constexpr int kAuthPolls = 3000;   // 1 minute

}  // namespace

CliApp::CliApp(CliOptions options, QObject *parent) : QObject(parent), _options(std::move(options)) {}

CliApp::~CliApp() = default;

void CliApp::configure() {
    CliOutput::instance().setJson(_options.json);
    try {
        WiringOptions wiring{_options.dataDir, _options.deploymentFile, _options.platform};
        _wrapper = std::make_unique<BlocWrapper>(std::move(wiring), std::make_shared<CliToastSink>(),
                                                 std::make_shared<CliAnalyticsSink>());
    } catch (const WiringError &e) {
        throw CliConfigError(e.what());
    }
    _relations = std::make_unique<AppRelations>(*_wrapper, static_cast<Navigator *>(this));
    connect(_relations.get(), &AppRelations::initFailed, this, [this] { _initFailed = true; });
    _pageModel = std::make_unique<ChatPageModel>(services(), &aiChatBloc(), &userBloc());
    ChatPageModel *model = _pageModel.get();
    connect(model, &ChatPageModel::appChoiceRequested, this,
            [model] { model->answerAppChoice(ChatPageModel::AppChoice::clear); });
    connect(model, &ChatPageModel::saveTitleRequested, this,
            [this, model](const QString &, const QString &, const QString &initialText, const QString &) {
                model->answerSaveTitle(_saveTitle.isEmpty() ? initialText : _saveTitle);
            });
    connectEvents();
}

void CliApp::connectEvents() {
    // The events are written with --json only; without it no state is even read.
    CliOutput &out = CliOutput::instance();
    connect(&appBloc(), &AppBloc::stateChanged, this, [&out](const AppState &, const AppState &now) {
        if (out.json()) out.event(CliOutput::stateJson(now));
    });
    connect(&authBloc(), &AuthBloc::stateChanged, this, [&out](const AuthState &, const AuthState &now) {
        if (out.json()) out.event(CliOutput::stateJson(now));
    });
    connect(&userBloc(), &UserBloc::stateChanged, this, [&out](const UserState &, const UserState &now) {
        if (out.json()) out.event(CliOutput::stateJson(now));
    });
    connect(&aiChatBloc(), &AiChatBloc::stateChanged, this, [&out](const AiChatState &, const AiChatState &now) {
        if (out.json()) out.event(CliOutput::stateJson(now));
    });
}

void CliApp::showLogin() {
    // The terminal goes on as the login page's private mode does, greeting without the no-key
    // notice: every one-shot command starts anew, and the notice would pile up in the conversation.
    aiChatBloc().sayHello();
}

QCoro::Task<> CliApp::relationsIdle() {
    for (int i = 0; i < kAuthPolls && _relations->busy(); ++i) co_await QCoro::sleepFor(kPoll);
}

QCoro::Task<bool> CliApp::start() {
    _relations->start();
    for (int i = 0; i < kAuthPolls && !_initFailed && !_relations->settled(); ++i) co_await QCoro::sleepFor(kPoll);
    if (_initFailed) {
        CliOutput::instance().failure(QStringLiteral("初始化失败: 无法打开数据库 %1").arg(appBloc().databasePath()));
        co_return false;
    }
    co_return true;
}

bool CliApp::busy() const {
    return aiChatBloc().state().busy();
}

QString CliApp::userId() const {
    if (const auto *user = std::get_if<UserAuthState>(&userBloc().state())) return user->performance.userId;
    return {};
}

QCoro::Task<> CliApp::send(QString text) {
    int userChanges = 0;
    QMetaObject::Connection counter = connect(&userBloc(), &UserBloc::stateChanged, this,
                                              [&userChanges](const UserState &, const UserState &) { ++userChanges; });
    ChatLogicContext context = _wrapper->chatContext();
    co_await sendMessage(services(), std::move(context), std::move(text));
    for (int i = 0; i < kAnswerWaits && busy(); ++i) {
        // A finished answer waits for the view to type it out; the terminal has nothing to animate.
        const MessageList &messages = aiChatBloc().state().session.messages;
        if (!messages.isEmpty() && messages.lastHeader().status == MsgStatus::typing) {
            aiChatBloc().typeDone(messages.lastHeader().generateId);
            break;
        }
        // Still running: a resend of a failed request answers later, with a send of its own.
        co_await qCoro(&aiChatBloc(), &AiChatBloc::answerFinished, kAnswerWait);
    }
    // The charges run on their own after the answer; a one-shot command must not exit before the
    // balances have settled (quiet for half a second, at most a few seconds).
    for (int quiet = 0, i = 0; quiet < 25 && i < 150; ++i) {
        const int seen = userChanges;
        co_await QCoro::sleepFor(kPoll);
        quiet = seen == userChanges ? quiet + 1 : 0;
    }
    disconnect(counter);
}

QCoro::Task<AuthState> CliApp::authAndWait(AuthEvent event) {
    int changes = 0;
    QMetaObject::Connection counter = connect(&authBloc(), &AuthBloc::stateChanged, this,
                                              [&changes](const AuthState &, const AuthState &) { ++changes; });
    // The command stands for the login page: its result acts as on that page.
    _relations->loginScreenOpened();
    authBloc().add(std::move(event));
    const auto settled = [this, &changes] {
        return changes > 0 && !std::holds_alternative<AuthLoading>(authBloc().state());
    };
    for (int i = 0; i < kAuthPolls && !settled(); ++i) co_await QCoro::sleepFor(kPoll);
    disconnect(counter);
    _relations->loginScreenClosed();
    // The relation's user-state update runs after the state arrives; let it finish.
    co_await relationsIdle();
    co_return authBloc().state();
}

QCoro::Task<> CliApp::logout() {
    int changes = 0;
    QMetaObject::Connection counter = connect(&authBloc(), &AuthBloc::stateChanged, this,
                                              [&changes](const AuthState &, const AuthState &) { ++changes; });
    co_await _relations->logout();
    // The logout ends with a fresh auth check; wait for its answer before the process may exit.
    for (int i = 0; i < kAuthPolls && !(changes > 0 && std::holds_alternative<AuthInitial>(authBloc().state())); ++i)
        co_await QCoro::sleepFor(kPoll);
    disconnect(counter);
}

QCoro::Task<bool> CliApp::toggle(QString which) {
    const std::optional<ChatPageModel::Switch> name = ChatPageModel::switchByName(which);
    if (!name) co_return false;
    co_return co_await _pageModel->toggle(*name);
}

QCoro::Task<bool> CliApp::save(QString title) {
    _saveTitle = std::move(title);
    co_return co_await _pageModel->saveSession();
}

QString CliApp::inputHint() const {
    return _pageModel->inputHint();
}
