#include "app/config/app_repository_impl.h"

#include "app/config/config_log.h"
#include "app/config/global_remote_config.h"
#include "app/config/remote_config_decoder.h"
#include "app/config/request_change.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/package_info.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"
#include "app/system_message/system_message.h"

AppRepositoryImpl::AppRepositoryImpl(AppServices services) : _services(services) {}

QCoro::Task<AppState> AppRepositoryImpl::initApp(QString dbPath) {
    co_await _services.db.open(dbPath);
    co_await initRemoteConfig();
    AppState state;
    state.dbPath = dbPath;
    state.appConfig = AppConfig{PackageInfo::version()};
    state.userPreference = UserPreference::initial();
    state.initialized = true;
    co_return state;
}

QCoro::Task<bool> AppRepositoryImpl::initRemoteConfig(InitRequest initRequest, bool isLogin) {
    bool failed = true;
    bool applied = false;
    try {
        applied = co_await loadRemoteConfig(std::move(initRequest), isLogin);
        failed = false;
    } catch (const std::exception &e) {
        // Without a usable document the record in force simply stays.
        qCDebug(lcAppConfig).noquote() << "the configuration could not be loaded, the settings in force stay:"
                                       << QString::fromUtf8(e.what());
    } catch (...) {
        qCDebug(lcAppConfig) << "the configuration could not be loaded, the settings in force stay";
    }
    // A failed first load (a first start without network) must not leave the tips, error texts and
    // model names empty: the stored or built-in messages serve until a load completes.
    if (failed && systemMessageList() == initialSystemMessageList()) {
        try {
            initLocalSystemMessageNow(_services.preferences, _services.deployment);
        } catch (const std::exception &e) {
            qCWarning(lcAppConfig).noquote()
                << "the stored tips and messages are unreadable, none are shown:" << QString::fromUtf8(e.what());
        }
    }
    co_return applied;
}

QCoro::Task<bool> AppRepositoryImpl::loadRemoteConfig(InitRequest initRequest, bool isLogin) {
    Preferences &sp = _services.preferences;
    sp.setInt(kRemoteConfigUpdateTimeSpKey, _services.clock.nowMs());

    QString text;
    if (isLogin && !fallbackConfigFetched() && initRequest) text = co_await initRequest();
    if (text.isEmpty()) text = co_await RequestChange::initRequest(&sp, &_services.deployment);

    const bool found = !text.isEmpty();
    if (found) {
        // Throws RemoteConfigRejected on a wrong member type; the record in force stays.
        const RemoteConfigDecoder decoder(_services.deployment, _services.platform.isIOS(), _services.random);
        const GlobalRemoteConfig next = decoder.apply(remoteConfig(), text);
        setAppVersion(PackageInfo::version());
        setRemoteConfig(next);
    }

    sp.setBool(kIsFirstStartKey, false);
    const QString proxy = remoteConfig().proxy;
    if (!proxy.isEmpty()) {
        sp.setString(kProxyServerKey, proxy);
        sp.setString(kProxyServerOnlineKey, proxy);
    } else {
        sp.setString(kProxyServerKey, _services.deployment.proxyUrl);
    }
    co_await initLocalSystemMessage(&sp, &_services.deployment);
    co_return found;
}
