/*
 * Builds the process's long-lived objects in one pass: the start-up settings become a platform,
 * folders and a deployment, these feed the services, and the services feed the repository and the
 * controllers. The helpers at the top turn an unusable setting into a WiringError before any later
 * member is built. The constructor body then opens the secrets and sets the process-wide values
 * before the first controller exists. Controllers borrow raw pointers to parts owned here, so the
 * member order in the class decides both construction and teardown.
 */
#include "word/bloc_wrapper.h"

#include <QDir>
#include <QFileInfo>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/auto_code/auto_code_context.h"
#include "ai_chat/repository/auto_code/auto_code_share.h"
#include "app/config/global_remote_config.h"
#include "app/config/app_bloc.h"
#include "app/config/remote_config_cache.h"
#include "app/globals.h"
#include "app/platform/analytics_sink.h"
#include "app/platform/app_paths.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"
#include "app/platform/secret_store.h"
#include "app/platform/toast_sink.h"
#include "app/storage/db/local_db.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/bloc/count_down_bloc.h"
#include "authentication/repository/app_writer_repository.h"
#include "authentication/user/user_bloc.h"

namespace {

// Bounds both the opening of the secrets at start and their settling at exit, so a change here
// moves both waits.
constexpr std::chrono::milliseconds kKeychainWait{2000};

// Used only in the error text; QtPlatformInfo decides which names are accepted, so the two lists
// have to be kept in step.
const QString kPlatformNames = QStringLiteral("android|ios|macos|windows|linux");

std::shared_ptr<PlatformInfo> platformFor(const QString &name) {
    // Named here rather than in the platform's own message, so the user reads which value to fix.
    const QString given = name.trimmed().isEmpty() ? qEnvironmentVariable("XINGYU_PLATFORM").trimmed() : name.trimmed();
    try {
        return std::make_shared<QtPlatformInfo>(name);
    } catch (const std::invalid_argument &) {
        // An empty option means the value came from the environment, so the message names the
        // variable: with XINGYU_PLATFORM=beos it reads "XINGYU_PLATFORM=beos", while an option of
        // " beos " reads just "beos".
        const QString what = name.trimmed().isEmpty() ? QStringLiteral("XINGYU_PLATFORM=") + given : given;
        throw WiringError(QStringLiteral("未知平台: %1 (%2)").arg(what, kPlatformNames).toStdString());
    }
}

AppPaths pathsFor(const QString &requested) {
    const QString shown = requested.isEmpty() ? qEnvironmentVariable("XINGYU_DATA_DIR") : requested;
    // Checked outside the try block: WiringError is itself a runtime_error, so the catch below
    // would replace this more exact message with the general one.
    if (!shown.isEmpty() && QFileInfo(shown).exists() && !QFileInfo(shown).isDir())
        throw WiringError(QStringLiteral("无法使用数据目录: %1 (不是目录 not a folder)").arg(shown).toStdString());
    try {
        AppPaths paths(requested);
        const QString dir = paths.appSupportDir();
        // Thrown only to reach the catch below, so a folder that is absent after AppPaths has run
        // gives the same message as a failure inside AppPaths.
        if (dir.isEmpty() || !QDir(dir).exists()) throw std::runtime_error("missing");
        return paths;
    } catch (const std::runtime_error &) {
        throw WiringError(QStringLiteral("无法使用数据目录: %1").arg(shown).toStdString());
    }
}

DeploymentSettings deploymentFor(const QString &file, const QString &dataDir) {
    try {
        return DeploymentSettings::load(file, dataDir);
    } catch (const DeploymentSettingsError &e) {
        throw WiringError(QStringLiteral("部署配置文件无法读取: %1").arg(QString::fromUtf8(e.what())).toStdString());
    }
}

}  // namespace

BlocWrapper::BlocWrapper(WiringOptions options, std::shared_ptr<ToastSink> toasts,
                         std::shared_ptr<AnalyticsSink> analytics, QObject *parent)
    : QObject(parent),
      _platform(platformFor(options.platform)),
      _paths(pathsFor(options.dataDir)),
      _dataDir(_paths.appSupportDir()),
      _deployment(deploymentFor(options.deploymentFile, _paths.configDir())),
      _clock(std::make_shared<SystemClock>()),
      _random(std::make_shared<Random>()),
      _preferences(std::make_shared<JsonFilePreferences>(_paths.preferencesFile())),
      _configCache(std::make_unique<RemoteConfigCache>(*_preferences, _paths.configDir())),
      _toastSink(std::move(toasts)),
      _analyticsSink(analytics ? std::move(analytics) : std::make_shared<NullAnalyticsSink>()),
      _db(std::make_unique<LocalDb>()),
      _secrets(std::make_unique<SecretStore>(*_preferences, _deployment)),
      _appRepository(services()) {
    // The member initializers call services(), which dereferences every pointer it lists;
    // _appRepository therefore has to stay declared after all of them.
    Q_ASSERT(_toastSink);
    // Before any controller reads a key; bounded, so a keychain that hangs never holds the start.
    _secrets->open(SecretStore::serviceFor(_dataDir, !_paths.singleFolder()), kKeychainWait);
    setIsDesk(_platform->isDesk());
    // Controllers and adaptors read this through a global, not through AppServices, so it has to
    // be set before the first of them is built.
    setRemoteConfig(GlobalRemoteConfig(_deployment, _platform->isIOS()));
    const AppServices services = this->services();
    _repository = std::make_unique<AppWriterRepository>(services);
    _appBloc = std::make_unique<AppBloc>(&_appRepository, _dataDir);
    _authBloc = std::make_unique<AuthBloc>(services, _repository.get());
    _userBloc = std::make_unique<UserBloc>(services, _repository.get());
    // Spell folders live with the rest of the data, not in the user's own application folder.
    _autoCodeContext = std::make_unique<AutoCodeContext>(services, _dataDir);
    _autoCodeShare = std::make_unique<AutoCodeShare>(services, _dataDir);
    // Takes raw pointers to the repository and the spell context. Being declared last, it is
    // destroyed first, while both still exist.
    _aiChatBloc = std::make_unique<AiChatBloc>(services, _repository.get(), nullptr, _autoCodeContext.get());
}

BlocWrapper::~BlocWrapper() {
    // A key set just before quitting must not end with the process, half-way to the keychain.
    _secrets->settle(kKeychainWait);
}

AppServices BlocWrapper::services() const {
    return AppServices{*_platform,      *_clock, *_random,    *_preferences, *_toastSink,
                       *_analyticsSink, *_db,    _deployment, *_secrets,     *_configCache};
}

CountDownBloc &BlocWrapper::countDownBloc() {
    // Later calls return the same object, so a running count-down is shared by every caller and
    // lives as long as the wrapper.
    if (!_countDownBloc) _countDownBloc = std::make_unique<CountDownBloc>();
    return *_countDownBloc;
}

ChatLogicContext BlocWrapper::chatContext() {
    // The pointers are borrowed: the context must not be used after this wrapper is gone.
    ChatLogicContext context;
    context.userBloc = _userBloc.get();
    context.aiChatBloc = _aiChatBloc.get();
    context.appWriterRepository = _repository.get();
    context.appRepository = &_appRepository;
    return context;
}
