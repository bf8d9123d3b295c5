#pragma once

// The services of one test process, for fixtures that install their fakes once and build the
// controllers under test from them (processServices()). The product has no such registry: its
// wiring hands every controller its services. Defaults: the running platform (or XINGYU_PLATFORM), the system clock, an
// OS-seeded random generator, in-memory preferences, a toast sink that drops, no analytics, one
// chat store, the built-in deployment and a secret store over those preferences (no keychain).

#include <memory>
#include <optional>

#include "app/config/remote_config_cache.h"
#include "app/globals.h"
#include "app/platform/analytics_sink.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"
#include "app/platform/secret_store.h"
#include "app/platform/toast_sink.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"

namespace test_process {

class DroppingToastSink : public ToastSink {
public:
    void show(ToastKind, const QString &, double, const QColor &) override {}
};

struct Slots {
    std::shared_ptr<PlatformInfo> platform;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Random> random;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<ToastSink> toastSink;
    std::shared_ptr<AnalyticsSink> analyticsSink;
    std::optional<DeploymentSettings> deployment;
    std::shared_ptr<SecretStore> secrets;
    const Preferences *secretsOver = nullptr;  // the preferences the secret store was built over
    std::shared_ptr<RemoteConfigCache> configCache;
};

inline Slots &registry() {
    static Slots s;
    return s;
}

template <typename T, typename Default>
T &get(std::shared_ptr<T> &slot) {
    if (!slot) slot = std::make_shared<Default>();
    return *slot;
}

}  // namespace test_process

inline PlatformInfo &appPlatform() {
    return test_process::get<PlatformInfo, QtPlatformInfo>(test_process::registry().platform);
}
inline void setAppPlatform(std::shared_ptr<PlatformInfo> platform) {
    test_process::registry().platform = std::move(platform);
}
inline Clock &appClock() {
    return test_process::get<Clock, SystemClock>(test_process::registry().clock);
}
inline void setAppClock(std::shared_ptr<Clock> clock) {
    test_process::registry().clock = std::move(clock);
}
inline Random &appRandom() {
    return test_process::get<Random, Random>(test_process::registry().random);
}
inline void setAppRandom(std::shared_ptr<Random> random) {
    test_process::registry().random = std::move(random);
}
inline Preferences &appPreferences() {
    return test_process::get<Preferences, MemoryPreferences>(test_process::registry().preferences);
}
inline void setAppPreferences(std::shared_ptr<Preferences> preferences) {
    test_process::registry().configCache.reset();  // it moves documents out of the preferences it was made with
    test_process::registry().preferences = std::move(preferences);
}
// The cached configuration document: in memory over the preferences above unless a test installs
// one over a folder.
inline RemoteConfigCache &appConfigCache() {
    auto &slot = test_process::registry().configCache;
    if (!slot) slot = std::make_shared<RemoteConfigCache>(appPreferences(), QString());
    return *slot;
}
inline void setAppConfigCache(std::shared_ptr<RemoteConfigCache> cache) {
    test_process::registry().configCache = std::move(cache);
}
inline ToastSink &appToastSink() {
    return test_process::get<ToastSink, test_process::DroppingToastSink>(test_process::registry().toastSink);
}
inline void setAppToastSink(std::shared_ptr<ToastSink> sink) {
    test_process::registry().toastSink = std::move(sink);
}
inline AnalyticsSink &appAnalyticsSink() {
    return test_process::get<AnalyticsSink, NullAnalyticsSink>(test_process::registry().analyticsSink);
}
inline void setAppAnalyticsSink(std::shared_ptr<AnalyticsSink> sink) {
    test_process::registry().analyticsSink = std::move(sink);
}

// The chat store of the test process; its file is opened by each test.
inline LocalDb &testLocalDb() {
    static LocalDb db;
    return db;
}

// The deployment of the test process: the built-in one until a test installs another.
inline const DeploymentSettings &testDeployment() {
    auto &deployment = test_process::registry().deployment;
    if (!deployment) deployment = DeploymentSettings{};
    return *deployment;
}
inline void installTestDeployment(const DeploymentSettings &settings) {
    settings.validate(QStringLiteral("deployment settings"));
    test_process::registry().deployment = settings;
}

// The process values back to their start, and the services above to their defaults.
inline void resetTestProcess() {
    resetGlobals();
    auto &s = test_process::registry();
    s.platform.reset();
    s.clock.reset();
    s.random.reset();
    s.preferences.reset();
    s.toastSink.reset();
    s.analyticsSink.reset();
    s.deployment.reset();
    s.secrets.reset();
    s.secretsOver = nullptr;
    s.configCache.reset();
}

// A secret store over the installed preferences and deployment: encrypted preference entries, no
// keychain asked. Built again when other preferences are installed.
inline SecretStore &appSecrets() {
    auto &s = test_process::registry();
    Preferences &preferences = appPreferences();
    if (!s.secrets || s.secretsOver != &preferences) {
        s.secrets = std::make_shared<SecretStore>(preferences, testDeployment());
        s.secretsOver = &preferences;
    }
    return *s.secrets;
}

// The services above as the set a constructor takes. Valid while the installed objects stay.
inline AppServices processServices() {
    return AppServices{appPlatform(),      appClock(),    appRandom(),      appPreferences(), appToastSink(),
                       appAnalyticsSink(), testLocalDb(), testDeployment(), appSecrets(),     appConfigCache()};
}
