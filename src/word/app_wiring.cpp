#include "word/app_wiring.h"

#include <QDir>
#include <QFileInfo>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/auto_code/auto_code_context.h"
#include "ai_chat/repository/auto_code/auto_code_share.h"
#include "app/config/app_bloc.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/analytics_sink.h"
#include "app/platform/app_paths.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"
#include "app/platform/toast_sink.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/bloc/count_down_bloc.h"
#include "authentication/repository/app_writer_repository.h"
#include "authentication/user/user_bloc.h"
#include "utils/coro.h"

namespace {

// The services as BlocWrapper installed them with the process-wide setters.
AppServices wiringServices() {
    return AppServices{appPlatform(),  appClock(),         appRandom(),         appPreferences(),
                       appToastSink(), appAnalyticsSink(), LocalDb::instance(), DeploymentSettings::current()};
}

const QString kPlatformNames = QStringLiteral("android|ios|macos|windows|linux");

std::shared_ptr<PlatformInfo> platformFor(const QString &name) {
    // Named here rather than in the platform's own message, so the user reads which value to fix.
    const QString given = name.trimmed().isEmpty() ? qEnvironmentVariable("XINGYU_PLATFORM").trimmed() : name.trimmed();
    try {
        return std::make_shared<QtPlatformInfo>(name);
    } catch (const std::invalid_argument &) {
        const QString what = name.trimmed().isEmpty() ? QStringLiteral("XINGYU_PLATFORM=") + given : given;
        throw WiringError(QStringLiteral("未知平台: %1 (%2)").arg(what, kPlatformNames).toStdString());
    }
}

QString dataDirFor(const QString &requested) {
    const QString shown = requested.isEmpty() ? qEnvironmentVariable("XINGYU_DATA_DIR") : requested;
    if (!shown.isEmpty() && QFileInfo(shown).exists() && !QFileInfo(shown).isDir())
        throw WiringError(QStringLiteral("无法使用数据目录: %1 (不是目录 not a folder)").arg(shown).toStdString());
    try {
        const AppPaths paths(requested);
        const QString dir = paths.appSupportDir();
        if (dir.isEmpty() || !QDir(dir).exists()) throw std::runtime_error("missing");
        return dir;
    } catch (const std::runtime_error &) {
        throw WiringError(QStringLiteral("无法使用数据目录: %1").arg(shown).toStdString());
    }
}

}  // namespace

BlocWrapper::BlocWrapper(WiringOptions options, std::shared_ptr<ToastSink> toasts,
                         std::shared_ptr<AnalyticsSink> analytics, QObject *parent)
    : QObject(parent) {
    setAppPlatform(platformFor(options.platform));
    setIsDesk(appPlatform().isDesk());
    _dataDir = dataDirFor(options.dataDir);
    try {
        DeploymentSettings::install(DeploymentSettings::load(options.deploymentFile, _dataDir));
    } catch (const DeploymentSettingsError &e) {
        throw WiringError(QStringLiteral("部署配置文件无法读取: %1").arg(QString::fromUtf8(e.what())).toStdString());
    }
    setRemoteConfig(GlobalRemoteConfig(DeploymentSettings::current(), appPlatform().isIOS()));
    setAppPreferences(
        std::make_shared<JsonFilePreferences>(QDir(_dataDir).filePath(QStringLiteral("preferences.json"))));
    if (toasts) setAppToastSink(std::move(toasts));
    if (analytics) setAppAnalyticsSink(std::move(analytics));

    _repository = std::make_unique<AppWriterRepository>(wiringServices());
    _appRepository = std::make_unique<AppRepositoryImpl>(wiringServices());
    _appBloc = std::make_unique<AppBloc>(_appRepository.get(), _dataDir);
    _authBloc = std::make_unique<AuthBloc>(wiringServices(), _repository.get());
    _userBloc = std::make_unique<UserBloc>(wiringServices(), _repository.get());
    // Spell folders live with the rest of the data, not in the user's own application folder.
    _autoCodeContext = std::make_unique<AutoCodeContext>(wiringServices(), _dataDir);
    _autoCodeShare = std::make_unique<AutoCodeShare>(wiringServices(), _dataDir);
    _aiChatBloc = std::make_unique<AiChatBloc>(wiringServices(), _repository.get(), nullptr, _autoCodeContext.get());
}

BlocWrapper::~BlocWrapper() = default;

CountDownBloc &BlocWrapper::countDownBloc() {
    if (!_countDownBloc) _countDownBloc = std::make_unique<CountDownBloc>();
    return *_countDownBloc;
}

ChatLogicContext BlocWrapper::chatContext() {
    ChatLogicContext context;
    context.userBloc = _userBloc.get();
    context.aiChatBloc = _aiChatBloc.get();
    context.appWriterRepository = _repository.get();
    context.appRepository = _appRepository.get();
    return context;
}

AppRelations::AppRelations(BlocWrapper &wrapper, Navigator *navigator, QObject *parent)
    : QObject(parent), _wrapper(wrapper), _navigator(navigator) {
    connect(&wrapper.appBloc(), &AppBloc::stateChanged, this, &AppRelations::onAppState);
    connect(&wrapper.authBloc(), &AuthBloc::stateChanged, this,
            [this](const AuthState &, const AuthState &current) { onAuthState(current); });
    connect(&wrapper.userBloc(), &UserBloc::stateChanged, this, &AppRelations::onUserState);
}

AppRelations::~AppRelations() = default;

void AppRelations::start() {
    // The stored-login check asks the backend while the configuration loads, so the two waits
    // overlap instead of adding up; its answer still arrives after initialisation, as below.
    _wrapper.repository().prefetchInitAppAuth();
    run(_wrapper.appBloc().initApp());
}

void AppRelations::onAppState(const AppState &previous, const AppState &current) {
    // AppStartRelation: only the step from "not yet known" to "initialised".
    if (previous.initialized.has_value()) return;
    if (current.initialized != true) {
        if (current.initialized == false) emit initFailed();
        return;
    }
    _wrapper.authBloc().add(InitAppAuth{});
    UserState visitor = VisitorState{};
    run(_wrapper.userBloc().init(std::move(visitor)));
    run(_wrapper.aiChatBloc().init());
}

void AppRelations::onAuthState(const AuthState &current) {
    if (_screen == Screen::splash) {
        // First authentication result while the splash shows.
        if (const auto *success = std::get_if<AuthSuccess>(&current)) {
            UserState loggedIn = UserBloc::loggedInState(success->result);
            run(_wrapper.userBloc().init(std::move(loggedIn)));
            _wrapper.aiChatBloc().sayHello();
            setScreen(Screen::home);
            if (_navigator) _navigator->showHome();
        } else {
            setScreen(Screen::login);
            if (_navigator) _navigator->showLogin();
        }
        finished();
        return;
    }
    if (!loginScreenShown()) return;
    // Login result while a login screen shows.
    if (const auto *failure = std::get_if<AuthFailure>(&current)) {
        LegacyToast::error(failure->message);
    } else if (const auto *success = std::get_if<AuthSuccess>(&current)) {
        _wrapper.countDownBloc().add(ResetCountDown{});
        UserState loggedIn = UserBloc::loggedInState(success->result);
        run(_wrapper.userBloc().init(std::move(loggedIn)));
        _wrapper.aiChatBloc().sayHello();
        _loginScreens = 0;
        setScreen(Screen::home);
        if (_navigator) _navigator->showHomeAfterLogin();
    }
}

void AppRelations::onUserState(const UserState &previous, const UserState &current) {
    // KeySetRelation: a visitor whose own key was just verified now has a key.
    const UserStateBase &before = common(previous);
    const UserStateBase &now = common(current);
    const bool statusChanged =
        before.aiKeyState.status != now.aiKeyState.status || before.serverKeyState.status != now.serverKeyState.status;
    if (statusChanged && isVisitor(current) && now.aiKeyState.status == KeyStatus::success)
        _wrapper.userBloc().updateHasKey(true);
}

void AppRelations::setScreen(Screen screen) {
    if (_screen == screen) return;
    _screen = screen;
    emit screenChanged(screen);
}

void AppRelations::loginScreenOpened() {
    ++_loginScreens;
}

void AppRelations::loginScreenClosed() {
    if (_loginScreens > 0) --_loginScreens;
}

void AppRelations::run(QCoro::Task<> task) {
    ++_pending;
    xingyu::detach(track(std::move(task)), "app-relations");
}

QCoro::Task<> AppRelations::track(QCoro::Task<> task) {
    try {
        co_await task;
    } catch (...) {
        --_pending;
        finished();
        throw;
    }
    --_pending;
    finished();
}

void AppRelations::finished() {
    if (_pending > 0) return;
    emit idle();
    if (settled() && !_settledSignalled) {
        _settledSignalled = true;
        emit startSettled();
    }
}

void AppRelations::continueAsVisitor() {
    AiChatBloc &chat = _wrapper.aiChatBloc();
    chat.sayHello();
    if (!common(_wrapper.userBloc().state()).aiKeyState.usable()) chat.sayNoKey();
}

QCoro::Task<> AppRelations::logout() {
    setCurrentUserId(QString());
    setGpt4ApiKey(QString());
    LegacyLoggingUploader::onEvent(QStringLiteral("log_out"), QStringLiteral("my"));
    co_await _wrapper.aiChatBloc().clear();
    co_await toLoginAsVisitor();
}

QCoro::Task<> AppRelations::accountDeleted() {
    // A deleted account's id must not keep switching on functions that need a login.
    setCurrentUserId(QString());
    setGpt4ApiKey(QString());
    co_await toLoginAsVisitor();
}

QCoro::Task<> AppRelations::toLoginAsVisitor() {
    _wrapper.authBloc().add(Logout{});
    UserState visitor = VisitorState{};
    co_await _wrapper.userBloc().init(std::move(visitor));
    _loginScreens = 0;
    setScreen(Screen::login);
    if (_navigator) _navigator->showLogin();
}
