#include "app/config/app_repository_impl.h"

#include "app/app_log.h"
#include "app/config/global_remote_config.h"
#include "app/config/remote_config_decoder.h"
#include "app/config/request_change.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/package_info.h"
#include "app/platform/preferences.h"
#include "app/storage/db/local_db.h"
#include "app/system_message/system_message.h"

AppRepositoryImpl::AppRepositoryImpl(LocalDb *db) : _db(db ? db : &LocalDb::instance()) {}

QCoro::Task<AppState> AppRepositoryImpl::initApp(QString dbPath) {
    co_await _db->open(dbPath);
    co_await initRemoteConfig();
    AppState state;
    state.dbPath = dbPath;
    state.appConfig = AppConfig{PackageInfo::version()};
    state.userPreference = UserPreference::initial();
    state.initialized = true;
    co_return state;
}

QCoro::Task<> AppRepositoryImpl::initRemoteConfig(InitRequest initRequest, bool isLogin) {
    bool failed = true;
    try {
        co_await loadRemoteConfig(std::move(initRequest), isLogin);
        failed = false;
    } catch (const std::exception &e) {
        // Without a usable document the record in force simply stays.
        qCDebug(lcApp).noquote() << "initRemoteConfig failed:" << QString::fromUtf8(e.what());
    } catch (...) {
        qCDebug(lcApp) << "initRemoteConfig failed: unknown error";
    }
    // A failed first load (a first start without network) must not leave the tips, error texts and
    // model names empty: the stored or built-in messages serve until a load completes.
    if (failed && systemMessageList() == initialSystemMessageList()) {
        try {
            initLocalSystemMessageNow(appPreferences());
        } catch (const std::exception &e) {
            qCWarning(lcApp).noquote() << "local system messages unreadable:" << QString::fromUtf8(e.what());
        }
    }
}

QCoro::Task<> AppRepositoryImpl::loadRemoteConfig(InitRequest initRequest, bool isLogin) {
    Preferences &sp = appPreferences();
    sp.setInt(kRemoteConfigUpdateTimeSpKey, appClock().nowMs());

    QString text;
    if (isLogin && !fallbackConfigFetched() && initRequest) text = co_await initRequest();
    if (text.isEmpty()) text = co_await RequestChange::initRequest();

    if (!text.isEmpty()) {
        // Throws RemoteConfigRejected on a wrong member type; the record in force stays.
        const GlobalRemoteConfig next = RemoteConfigDecoder::apply(remoteConfig(), text);
        setAppVersion(PackageInfo::version());
        setRemoteConfig(next);
    }

    sp.setBool(kIsFirstStartKey, false);
    const QString proxy = remoteConfig().proxy;
    if (!proxy.isEmpty()) {
        sp.setString(kProxyServerKey, proxy);
        sp.setString(kProxyServerOnlineKey, proxy);
    } else {
        sp.setString(kProxyServerKey, GlobalRemoteConfig::defaultProxyUrl());
    }
    co_await initLocalSystemMessage(&sp);
}
