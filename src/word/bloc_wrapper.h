#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <stdexcept>

#include "ai_chat/logic/send_message.h"
#include "app/config/app_repository_impl.h"
#include "app/platform/app_paths.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"

class AiChatBloc;
class AnalyticsSink;
class AppBloc;
class AppWriterRepository;
class AuthBloc;
class AutoCodeContext;
class AutoCodeShare;
class Clock;
class CountDownBloc;
class LocalDb;
class PlatformInfo;
class Preferences;
class Random;
class SecretStore;
class RemoteConfigCache;
class ToastSink;
class UserBloc;

// What a front end may choose at start: the data folder, the deployment file and the platform
// name (each empty for the default: XINGYU_DATA_DIR / the standard folder, XINGYU_DEPLOYMENT /
// deployment.json, XINGYU_PLATFORM / the running system).
struct WiringOptions {
    QString dataDir;
    QString deploymentFile;
    QString platform;
};

// A start-up setting that cannot be used; what() is a Chinese message naming the bad value or path.
class WiringError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The process's long-lived parts, created once above every screen: the services (platform, clock,
// random draws, preferences, the front end's toast and analytics sinks, the chat store, the
// deployment settings and the secrets) handed to everything built here, the one backend repository, and the five
// controllers sharing it. Throws WiringError from the constructor when a setting is unusable.
class BlocWrapper : public QObject {
    Q_OBJECT
public:
    // toasts: where the front end shows toasts; analytics: nothing is sent when null.
    BlocWrapper(WiringOptions options, std::shared_ptr<ToastSink> toasts, std::shared_ptr<AnalyticsSink> analytics,
                QObject *parent = nullptr);
    ~BlocWrapper() override;

    // The process's services, for every controller, repository and adaptor a front end builds.
    AppServices services() const;

    AppBloc &appBloc() const { return *_appBloc; }
    AuthBloc &authBloc() const { return *_authBloc; }
    // Created at first use, like the SMS count-down it drives.
    CountDownBloc &countDownBloc();
    UserBloc &userBloc() const { return *_userBloc; }
    AiChatBloc &aiChatBloc() const { return *_aiChatBloc; }
    AppWriterRepository &repository() const { return *_repository; }
    AppRepositoryImpl &appRepository() { return _appRepository; }
    // The spell procedures (share, save, previews) over the data folder's spell folders.
    AutoCodeShare &autoCodeShare() const { return *_autoCodeShare; }
    // The data folder in use (database, spell folders).
    QString dataDir() const { return _dataDir; }
    // Every folder in use: data, configuration, caches.
    const AppPaths &paths() const { return _paths; }

    // What the chat page hands to sendMessage: the controllers and the refresh pass's repository;
    // the announcement hook is left to the front end.
    ChatLogicContext chatContext();

private:
    // Declared in the order of the start-up checks: the platform name, then the data folder, then
    // the deployment file, so the first unusable setting is the one reported.
    std::shared_ptr<PlatformInfo> _platform;
    AppPaths _paths;
    QString _dataDir;
    DeploymentSettings _deployment;
    std::shared_ptr<Clock> _clock;
    std::shared_ptr<Random> _random;
    std::shared_ptr<Preferences> _preferences;
    std::unique_ptr<RemoteConfigCache> _configCache;
    std::shared_ptr<ToastSink> _toastSink;
    std::shared_ptr<AnalyticsSink> _analyticsSink;
    std::unique_ptr<LocalDb> _db;
    std::unique_ptr<SecretStore> _secrets;
    std::unique_ptr<AppWriterRepository> _repository;
    AppRepositoryImpl _appRepository;
    std::unique_ptr<AppBloc> _appBloc;
    std::unique_ptr<AuthBloc> _authBloc;
    std::unique_ptr<CountDownBloc> _countDownBloc;
    std::unique_ptr<UserBloc> _userBloc;
    std::unique_ptr<AutoCodeContext> _autoCodeContext;
    std::unique_ptr<AutoCodeShare> _autoCodeShare;
    std::unique_ptr<AiChatBloc> _aiChatBloc;
};
