#include "app/config/app_repository_impl.h"

#include "app/config/config_log.h"
#include "app/config/global_remote_config.h"
#include "app/config/proxy_choice.h"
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
#include "utils/coro.h"

AppRepositoryImpl::AppRepositoryImpl(AppServices services) : _services(services) {}

QCoro::Task<AppState> AppRepositoryImpl::initApp(QString dbPath, std::function<void()> storeOpened) {
    co_await _services.db.open(dbPath);
    if (storeOpened) storeOpened();
    // A document cached by an earlier start serves at once; the fetch goes on behind the first
    // screen and is applied when it arrives. Only a first start waits for the store.
    if (applyCachedConfig()) {
        dropStaleProxies();
        xingyu::detach(initRemoteConfig(), "remote-config-refresh");
    } else {
        co_await initRemoteConfig();
    }
    AppState state;
    state.dbPath = dbPath;
    state.appConfig = AppConfig{PackageInfo::version()};
    state.userPreference = UserPreference::initial();
    state.initialized = true;
    co_return state;
}

void AppRepositoryImpl::dropStaleProxies() {
    // A load that failed (no network) leaves the addresses of an earlier deployment stored.
    const ProxyChoice choice(remoteConfig(), _services);
    choice.dropStaleProxy();
    Preferences &sp = _services.preferences;
    for (const QString &key : {kProxyServerKey, kProxyServerOnlineKey}) {
        const QString stored = sp.getString(key);
        if (!stored.isEmpty() && !choice.isKnownProxy(stored)) sp.remove(key);
    }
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
    dropStaleProxies();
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

bool AppRepositoryImpl::applyCachedConfig() {
    const QString cached = RequestChange::cachedDocument(_services.configCache, _services.deployment);
    if (cached.isEmpty()) return false;
    try {
        applyDocument(cached);
    } catch (const std::exception &e) {
        qCInfo(lcAppConfig).noquote() << "the cached configuration is not usable, waiting for the store:"
                                      << QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

void AppRepositoryImpl::applyDocument(const QString &text) {
    Preferences &sp = _services.preferences;
    if (!text.isEmpty()) {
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
    initLocalSystemMessageNow(sp, _services.deployment);
}

QCoro::Task<bool> AppRepositoryImpl::loadRemoteConfig(InitRequest initRequest, bool isLogin) {
    Preferences &sp = _services.preferences;
    sp.setInt(kRemoteConfigUpdateTimeSpKey, _services.clock.nowMs());

    QString text;
    if (isLogin && !fallbackConfigFetched() && initRequest) text = co_await initRequest();
    if (text.isEmpty()) text = co_await RequestChange::initRequest(&_services.configCache, &_services.deployment);
    applyDocument(text);
    co_return !text.isEmpty();
}
