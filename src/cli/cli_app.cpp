#include "cli/cli_app.h"

#include <QDir>
#include <QCoroSignal>
#include <QCoroTimer>
#include <chrono>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/auto_code/auto_code_steps.h"
#include "app/config/app_bloc.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/app_paths.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/settings/deployment_settings.h"
#include "app/system_message/system_message.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/repository/app_writer_repository.h"
#include "authentication/user/user_bloc.h"
#include "cli/cli_output.h"
#include "utils/coro.h"

using namespace std::chrono_literals;

namespace {

// Bounds of the waits for the controllers; generous because answers stream for a while.
constexpr auto kPoll = 20ms;
constexpr auto kAnswerWait = 1s;
constexpr int kAnswerWaits = 300;  // 5 minutes
constexpr int kAuthPolls = 3000;     // 1 minute

bool isBusy(const QList<Message> &messages) {
    if (messages.isEmpty()) return false;
    const MsgStatus s = messages.last().status;
    return s == MsgStatus::waiting || s == MsgStatus::typing || s == MsgStatus::start;
}

}  // namespace

CliApp::CliApp(CliOptions options, QObject *parent) : QObject(parent), _options(std::move(options)) {}

CliApp::~CliApp() = default;

void CliApp::configure() {
    CliOutput::instance().setJson(_options.json);
    if (!_options.platform.isEmpty()) {
        static const QStringList known = {QStringLiteral("android"), QStringLiteral("ios"), QStringLiteral("macos"),
                                          QStringLiteral("windows"), QStringLiteral("linux")};
        if (!known.contains(_options.platform))
            throw CliConfigError(QStringLiteral("未知平台: %1 (android|ios|macos|windows|linux)").arg(_options.platform).toStdString());
    }
    setAppPlatform(std::make_shared<QtPlatformInfo>(_options.platform));
    const AppPaths paths(_options.dataDir);
    _dataDir = paths.appSupportDir();
    if (_dataDir.isEmpty() || !QDir(_dataDir).exists())
        throw CliConfigError(QStringLiteral("无法使用数据目录: %1").arg(_options.dataDir).toStdString());
    try {
        DeploymentSettings::install(DeploymentSettings::load(_options.deploymentFile, _dataDir));
    } catch (const DeploymentSettingsError &e) {
        throw CliConfigError(QStringLiteral("部署配置文件无法读取: %1").arg(QString::fromUtf8(e.what())).toStdString());
    }
    // Spell folders live with the rest of the data, not in the user's own application folder.
    AutoCodeSteps::setSupportDir(_dataDir);
    setAppPreferences(std::make_shared<JsonFilePreferences>(paths.filePath(QStringLiteral("preferences.json"))));
    setAppToastSink(std::make_shared<CliToastSink>());
    setAppAnalyticsSink(std::make_shared<CliAnalyticsSink>());

    _repository = std::make_unique<AppWriterRepository>();
    _appBloc = std::make_unique<AppBloc>(&_appRepository, _dataDir);
    _authBloc = std::make_unique<AuthBloc>(_repository.get());
    _userBloc = std::make_unique<UserBloc>(_repository.get());
    _aiChatBloc = std::make_unique<AiChatBloc>(_repository.get());
    connectEvents();
}

void CliApp::connectEvents() {
    CliOutput &out = CliOutput::instance();
    connect(_appBloc.get(), &AppBloc::stateChanged, this,
            [&out](const AppState &, const AppState &now) { out.event(CliOutput::stateJson(now)); });
    connect(_authBloc.get(), &AuthBloc::stateChanged, this, [this, &out](const AuthState &, const AuthState &now) {
        out.event(CliOutput::stateJson(now));
        if (_started) xingyu::detach(onAuthState(now), "cli-auth-relation");
    });
    connect(_userBloc.get(), &UserBloc::stateChanged, this, [this, &out](const UserState &before, const UserState &now) {
        out.event(CliOutput::stateJson(now));
        // A visitor whose key was just verified now has a key.
        const bool statusChanged = common(before).aiKeyState.status != common(now).aiKeyState.status ||
                                   common(before).serverKeyState.status != common(now).serverKeyState.status;
        if (statusChanged && isVisitor(now) && common(now).aiKeyState.status == KeyStatus::success)
            _userBloc->updateHasKey(true);
    });
    connect(_aiChatBloc.get(), &AiChatBloc::stateChanged, this,
            [&out](const AiChatState &, const AiChatState &now) { out.event(CliOutput::stateJson(now)); });
}

QCoro::Task<> CliApp::onAuthState(AuthState state) {
    if (const auto *failure = std::get_if<AuthFailure>(&state)) {
        if (!failure->message.isEmpty()) Toast::error(failure->message);
    } else if (const auto *success = std::get_if<AuthSuccess>(&state)) {
        UserState loggedIn = UserBloc::loggedInState(success->result);
        co_await _userBloc->init(std::move(loggedIn));
        _aiChatBloc->sayHello();
    }
}

QCoro::Task<bool> CliApp::start() {
    co_await _appBloc->initApp();
    if (_appBloc->state().initialized != true) {
        CliOutput::instance().failure(QStringLiteral("初始化失败: 无法打开数据库 %1").arg(_appBloc->databasePath()));
        co_return false;
    }
    bool answered = false;
    QMetaObject::Connection once = connect(_authBloc.get(), &AuthBloc::stateChanged, this,
                                           [&answered](const AuthState &, const AuthState &) { answered = true; });
    _authBloc->add(InitAppAuth{});
    UserState visitor = VisitorState{};
    co_await _userBloc->init(std::move(visitor));
    co_await _aiChatBloc->init();
    for (int i = 0; i < kAuthPolls && !answered; ++i) co_await QCoro::sleepFor(kPoll);
    disconnect(once);
    if (const auto *success = std::get_if<AuthSuccess>(&_authBloc->state())) {
        UserState loggedIn = UserBloc::loggedInState(success->result);
        co_await _userBloc->init(std::move(loggedIn));
    }
    _aiChatBloc->sayHello();
    _started = true;
    co_return true;
}

ChatLogicContext CliApp::chatContext() {
    ChatLogicContext context;
    context.userBloc = _userBloc.get();
    context.aiChatBloc = _aiChatBloc.get();
    context.appWriterRepository = _repository.get();
    context.appRepository = &_appRepository;
    context.sp = &appPreferences();
    return context;
}

bool CliApp::busy() const { return isBusy(_aiChatBloc->state().session.messages); }

QString CliApp::userId() const {
    if (const auto *user = std::get_if<UserAuthState>(&_userBloc->state())) return user->performance.userId;
    return {};
}

QCoro::Task<> CliApp::send(QString text) {
    int userChanges = 0;
    QMetaObject::Connection counter = connect(_userBloc.get(), &UserBloc::stateChanged, this,
                                              [&userChanges](const UserState &, const UserState &) { ++userChanges; });
    co_await sendMessage(chatContext(), std::move(text));
    for (int i = 0; i < kAnswerWaits && busy(); ++i) {
        // A finished answer waits for the view to type it out; the terminal has nothing to animate.
        const QList<Message> &messages = _aiChatBloc->state().session.messages;
        if (!messages.isEmpty() && messages.last().status == MsgStatus::typing) {
            _aiChatBloc->typeDone();
            break;
        }
        // Still running: a resend of a failed request answers later, with a send of its own.
        co_await qCoro(_aiChatBloc.get(), &AiChatBloc::answerFinished, kAnswerWait);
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
    QMetaObject::Connection counter = connect(_authBloc.get(), &AuthBloc::stateChanged, this,
                                              [&changes](const AuthState &, const AuthState &) { ++changes; });
    const bool logout = std::holds_alternative<Logout>(event);
    _authBloc->add(std::move(event));
    const auto settled = [this, &changes, logout] {
        if (changes == 0 || std::holds_alternative<AuthLoading>(_authBloc->state())) return false;
        return !logout || std::holds_alternative<AuthInitial>(_authBloc->state());
    };
    for (int i = 0; i < kAuthPolls && !settled(); ++i) co_await QCoro::sleepFor(kPoll);
    disconnect(counter);
    // The relation's user-state update runs after the state arrives; let it finish.
    for (int i = 0; i < 50; ++i) {
        const auto *success = std::get_if<AuthSuccess>(&_authBloc->state());
        if (!success || userId() == success->result.userId) break;
        co_await QCoro::sleepFor(kPoll);
    }
    co_return _authBloc->state();
}

QCoro::Task<bool> CliApp::toggle(QString which) {
    const UserState state = _userBloc->state();
    const UserStateBase &c = common(state);
    if (which == QLatin1String("context")) {
        _userBloc->toggleUseContext();
    } else if (which == QLatin1String("gpt4")) {
        if (gpt4ApiKey().isEmpty()) {
            Toast::toast(QStringLiteral("暂时无法启用GPT4, 请重启或等待能力开放!"));
            co_return false;
        }
        if (!c.useGPT4) {
            Toast::success(randomOneCopywritingMessage(
                QStringLiteral("kUseGPT4HintCKey"), QStringLiteral("GPT4更聪明，但费用是GPT3.5的") +
                                                        QString::number(remoteConfig().gpt4Fee) +
                                                        QStringLiteral("倍左右，默认关闭上下文，请谨慎使用！")));
        }
        _userBloc->toggleUseGPT4();
    } else if (which == QLatin1String("net")) {
        if (!c.useNet)
            Toast::success(randomOneCopywritingMessage(QStringLiteral("kUseNetHintCKey"),
                                                       QStringLiteral("联网后, 将无法联系上下文, 请依照自己的需求进行调整！")));
        _userBloc->toggleUseNet();
    } else if (which == QLatin1String("ravo")) {
        if (busy()) {
            Toast::warning(QStringLiteral("当前有未完成的对话，请先停止发送或等待！"));
            co_return false;
        }
        // Without a dialog the terminal takes the dialog's "清空" choice: the page starts afresh.
        co_await _aiChatBloc->clear();
        _userBloc->toggleUseApp();
        if (c.useGPT4 && !c.useApp) _userBloc->toggleUseGPT4();
    } else {
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> CliApp::save(QString title) {
    if (_aiChatBloc->state().realMessages().isEmpty()) {
        Toast::warning(QStringLiteral("请先进行对话！"));
        co_return false;
    }
    if (title.isEmpty()) title = _aiChatBloc->state().realMessages().first().content.left(20);
    co_await _aiChatBloc->saveSessionAndNewSession(title);
    Toast::success(randomOneCopywritingMessage(QStringLiteral("kSaveSuccessCKey"), QStringLiteral("保存成功，可到我的页面查看!")));
    UmActions::saveHistory();
    co_return true;
}

QString CliApp::inputHint() const {
    const UserStateBase &c = common(_userBloc->state());
    std::optional<std::pair<double, double>> range;
    try {
        range = _aiChatBloc->state().mayNextTokenCost(c.useContext, c.useGPT4, usePrivateKey(_userBloc->state()), c.useApp);
    } catch (...) {
        range.reset();
    }
    if (!range) return QStringLiteral("请输入内容...");
    return QStringLiteral("请输入内容,预计花费") + QString::number(qint64(range->first)) + QStringLiteral(" - ") +
           QString::number(qint64(range->second)) + QStringLiteral("屿值(仅供参考)");
}
