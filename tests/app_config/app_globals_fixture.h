#pragma once

// Puts the process into a known state for one test: the services of TestServices (a fixed
// platform, a fake clock, a seeded random generator, in-memory preferences, recording sinks), a
// fixed app version and the default record for the deployment.

#include "app/config/global_remote_config.h"
#include "app/config/proxy_choice.h"
#include "app/config/remote_config_decoder.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"
#include "app/settings/deployment_settings.h"
#include "support/test_services.h"

#include <memory>

struct AppGlobalsFixture {
    // Before the services: they install themselves into the process-wide setters.
    struct Reset {
        Reset() { resetTestProcess(); }
    } reset;
    TestServices services;
    std::shared_ptr<FixedPlatformInfo> platform = services.platform;
    std::shared_ptr<FakeClock> clock = services.clock;
    std::shared_ptr<MemoryPreferences> prefs = services.preferences;

    explicit AppGlobalsFixture(const QString &os = QStringLiteral("linux"),
                               const QString &version = QStringLiteral("1.9.0"))
        : services(os) {
        setAppVersion(version);
        setRemoteConfig(defaults());
    }
    ~AppGlobalsFixture() { resetTestProcess(); }

    // The built-in record for the deployment and platform of the services.
    GlobalRemoteConfig defaults() const { return GlobalRemoteConfig(services.deployment, platform->isIOS()); }
    Random &random() const { return *services.random; }
    // The decoder for the services' deployment, platform and draws.
    RemoteConfigDecoder decoder() const {
        return RemoteConfigDecoder(services.deployment, platform->isIOS(), random());
    }
    // The proxy choice under config with the services' preferences, draws, platform and deployment.
    ProxyChoice proxyChoice(const GlobalRemoteConfig &config = remoteConfig()) const {
        return ProxyChoice(config, *prefs, *services.secrets, random(), *platform, services.deployment);
    }
};

// The defaults describe a function open to all platforms from 1.0.0, which the fixture's version
// 1.9.0 satisfies.
inline NewFunction fn(const char *key, double percent, const char *platform = "all", const char *minVersion = "1.0.0") {
    return NewFunction{QString::fromUtf8(key), percent, QString::fromUtf8(platform), QString::fromUtf8(minVersion)};
}

// Replaces the whole list but keeps the record's other values.
inline void useFunctions(const QList<NewFunction> &functions) {
    setRemoteConfig(remoteConfig().copyWith({.newFunctionList = functions}));
}
