#pragma once

// Shared set-up of the start-up tests: in-memory platform services in the globals, a fake clock,
// and the LeanCloud-style fallback store on loopback named by the installed deployment settings.
// Log lines are captured so a run can prove that the store's key and the invitation pass code
// never reach them.

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/config/global_remote_config.h"
#include "app/config/remote_config_cache.h"
#include "app/config/request_change.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"
#include "app/settings/deployment_settings.h"
#include "support/fake_fallback_store.h"
#include "support/test_services.h"

inline const QString kStoreAppId = QStringLiteral("AbCdEfGh12345678IjKlMnOp-MdYXbMMI");
inline const QString kStoreAppKey = QStringLiteral("lcKeySecret0123456789abc");
inline const QString kPassCode = QStringLiteral("passcode-secret-55");

inline QStringList &capturedLog() {
    static QStringList lines;
    return lines;
}

inline void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    capturedLog().append(message);
    fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

inline void verifyNoSecretsLogged() {
    for (const QString &line : capturedLog()) {
        QVERIFY2(!line.contains(kStoreAppKey), qPrintable(line));
        QVERIFY2(!line.contains(kPassCode), qPrintable(line));
    }
}

// A configuration document: a proxy, the given fee and the secret pass code.
inline QString documentWithFee(int gpt4Fee, const QString &proxy = QStringLiteral("http://127.0.0.1:9/p")) {
    return QStringLiteral("{\"Porxy\": \"%1\", \"GPT4Fee\": %2, \"InvitePassCode\": \"%3\"}")
        .arg(proxy)
        .arg(gpt4Fee)
        .arg(kPassCode);
}

struct BootEnv {
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<MemoryPreferences> prefs;
    std::unique_ptr<FakeFallbackStore> store;
    // The configuration folder of the cached document.
    std::unique_ptr<QTemporaryDir> configDir;
    std::shared_ptr<RemoteConfigCache> cache;

    // Fresh globals and a fresh store; the deployment settings point at the store with appKey.
    void reset(const QString &appKey = kStoreAppKey) {
        resetTestProcess();
        setFallbackConfigFetched(false);
        clock = std::make_shared<FakeClock>();
        prefs = std::make_shared<MemoryPreferences>();
        setAppClock(clock);
        setAppPreferences(prefs);
        configDir = std::make_unique<QTemporaryDir>();
        QVERIFY(configDir->isValid());
        restart();
        setAppPlatform(std::make_shared<FixedPlatformInfo>(QStringLiteral("linux")));
        setAppRandom(std::make_shared<Random>(3u));
        store = std::make_unique<FakeFallbackStore>(kStoreAppId, kStoreAppKey);
        QVERIFY(store->start());
        useStore(store->endpoint(), appKey);
        setRemoteConfig(GlobalRemoteConfig());
    }

    // The cache as the next start finds it: read again from its folder.
    void restart() {
        cache = std::make_shared<RemoteConfigCache>(*prefs, configDir->path());
        setAppConfigCache(cache);
    }
    QString cacheFile() const { return configDir->filePath(RemoteConfigCache::kFileName); }

    static void useStore(const QString &endpoint, const QString &appKey = kStoreAppKey) {
        DeploymentSettings settings;
        settings.fallbackStoreEndpoint = endpoint;
        settings.fallbackStoreAppId = kStoreAppId;
        settings.fallbackStoreAppKey = appKey;
        installTestDeployment(settings);
    }

    // An endpoint on loopback where nothing listens.
    static QString deadEndpoint() {
        FakeHttpServer probe;
        if (!probe.start()) return QStringLiteral("http://127.0.0.1:1");
        const QString url = probe.baseUrl().toString();
        probe.stop();
        return url;
    }
};
