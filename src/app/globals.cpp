#include "app/globals.h"

#include "app/app_log.h"
#include "app/config/global_remote_config.h"
#include "app/platform/analytics_sink.h"
#include "app/platform/clock.h"
#include "app/platform/package_info.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"
#include "app/platform/toast_sink.h"
#include "app/system_message/system_message.h"

Q_LOGGING_CATEGORY(lcApp, "xingyu.app")

namespace {

// Until a GUI or terminal installs its own sink, toasts at least reach the log.
class LogToastSink : public ToastSink {
public:
    void show(ToastKind, const QString &text, double seconds, const QColor &) override {
        qCInfo(lcApp).noquote() << "toast:" << text << seconds << "s";
    }
};

struct Globals {
    std::shared_ptr<PlatformInfo> platform;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Random> random;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<ToastSink> toastSink;
    std::shared_ptr<AnalyticsSink> analyticsSink;
    std::unique_ptr<GlobalRemoteConfig> remoteConfig;  // created on first use
    QString appVersion = PackageInfo::version();
    QString currentUserId;
    bool privateKeyMode = false;
    QString gpt4ApiKey;
    bool useAppFlag = false;
    QList<SystemMessage> systemMessages = initialSystemMessageList();
};

Globals &g() {
    static Globals globals;
    return globals;
}

template <typename T, typename Default>
T &service(std::shared_ptr<T> &slot) {
    if (!slot) slot = std::make_shared<Default>();
    return *slot;
}

}  // namespace

const GlobalRemoteConfig &remoteConfig() {
    auto &globals = g();
    if (!globals.remoteConfig) globals.remoteConfig = std::make_unique<GlobalRemoteConfig>();
    return *globals.remoteConfig;
}

void setRemoteConfig(const GlobalRemoteConfig &config) {
    auto &globals = g();
    // Assign in place so references taken earlier stay valid and see the record now in force.
    if (globals.remoteConfig) {
        *globals.remoteConfig = config;
    } else {
        globals.remoteConfig = std::make_unique<GlobalRemoteConfig>(config);
    }
}

bool isDesk() {
    return appPlatform().isDesk();
}

QString appVersion() {
    return g().appVersion;
}
void setAppVersion(const QString &version) {
    g().appVersion = version;
}

QString currentUserId() {
    return g().currentUserId;
}
void setCurrentUserId(const QString &userId) {
    g().currentUserId = userId;
}

bool privateKeyMode() {
    return g().privateKeyMode;
}
void setPrivateKeyMode(bool enabled) {
    g().privateKeyMode = enabled;
}
QString gpt4ApiKey() {
    return g().gpt4ApiKey;
}
void setGpt4ApiKey(const QString &key) {
    g().gpt4ApiKey = key;
}
bool useAppFlag() {
    return g().useAppFlag;
}
void setUseAppFlag(bool enabled) {
    g().useAppFlag = enabled;
}

const QList<SystemMessage> &systemMessageList() {
    return g().systemMessages;
}
void setSystemMessageList(QList<SystemMessage> list) {
    g().systemMessages = std::move(list);
}

PlatformInfo &appPlatform() {
    return service<PlatformInfo, QtPlatformInfo>(g().platform);
}
void setAppPlatform(std::shared_ptr<PlatformInfo> platform) {
    g().platform = std::move(platform);
}
Clock &appClock() {
    return service<Clock, SystemClock>(g().clock);
}
void setAppClock(std::shared_ptr<Clock> clock) {
    g().clock = std::move(clock);
}
Random &appRandom() {
    return service<Random, Random>(g().random);
}
void setAppRandom(std::shared_ptr<Random> random) {
    g().random = std::move(random);
}
Preferences &appPreferences() {
    return service<Preferences, MemoryPreferences>(g().preferences);
}
void setAppPreferences(std::shared_ptr<Preferences> preferences) {
    g().preferences = std::move(preferences);
}
ToastSink &appToastSink() {
    return service<ToastSink, LogToastSink>(g().toastSink);
}
void setAppToastSink(std::shared_ptr<ToastSink> sink) {
    g().toastSink = std::move(sink);
}
AnalyticsSink &appAnalyticsSink() {
    return service<AnalyticsSink, NullAnalyticsSink>(g().analyticsSink);
}
void setAppAnalyticsSink(std::shared_ptr<AnalyticsSink> sink) {
    g().analyticsSink = std::move(sink);
}

void resetGlobals() {
    auto &globals = g();
    globals.platform.reset();
    globals.clock.reset();
    globals.random.reset();
    globals.preferences.reset();
    globals.toastSink.reset();
    globals.analyticsSink.reset();
    // Replaced in place: references handed out earlier stay valid.
    if (globals.remoteConfig) *globals.remoteConfig = GlobalRemoteConfig();
    globals.appVersion = PackageInfo::version();
    globals.currentUserId.clear();
    globals.privateKeyMode = false;
    globals.gpt4ApiKey.clear();
    globals.useAppFlag = false;
    globals.systemMessages = initialSystemMessageList();
}
