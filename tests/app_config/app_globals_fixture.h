/*
 * Replaces the process globals with fixed, in-memory services for as long as an AppGlobalsFixture
 * lives, and builds feature lists for the remote configuration. The constructor clears the globals
 * before installing anything, and the destructor clears them again, so useFunctions() has to be
 * called while a fixture is alive.
 */
#pragma once

// Puts the process globals into a known state for one test: a fixed platform and app version, a
// fake clock, a seeded random generator and in-memory preferences.

#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"
#include "app/settings/deployment_settings.h"

#include <memory>

struct AppGlobalsFixture {
    std::shared_ptr<FixedPlatformInfo> platform;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<MemoryPreferences> prefs;

    explicit AppGlobalsFixture(const QString &os = QStringLiteral("linux"),
                               const QString &version = QStringLiteral("1.9.0")) {
        resetGlobals();
        platform = std::make_shared<FixedPlatformInfo>(os);
        clock = std::make_shared<FakeClock>();
        prefs = std::make_shared<MemoryPreferences>();
        setAppPlatform(platform);
        setAppClock(clock);
        setAppRandom(std::make_shared<Random>(7u));
        setAppPreferences(prefs);
        setAppVersion(version);
        setRemoteConfig(GlobalRemoteConfig());
    }
    ~AppGlobalsFixture() { resetGlobals(); }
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
