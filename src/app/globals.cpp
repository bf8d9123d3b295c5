#include "app/globals.h"

#include "app/platform/analytics_sink.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"
#include "app/platform/toast_sink.h"
#include "app/toast/toast_log.h"

namespace {

// Until a GUI or terminal installs its own sink, toasts at least reach the log.
class LogToastSink : public ToastSink {
public:
    void show(ToastKind, const QString &text, double seconds, const QColor &) override {
        qCInfo(lcAppToast).noquote() << "toast:" << text << seconds << "s";
    }
};

struct Services {
    std::shared_ptr<PlatformInfo> platform;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Random> random;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<ToastSink> toastSink;
    std::shared_ptr<AnalyticsSink> analyticsSink;
};

Services &g() {
    static Services services;
    return services;
}

template <typename T, typename Default>
T &service(std::shared_ptr<T> &slot) {
    if (!slot) slot = std::make_shared<Default>();
    return *slot;
}

}  // namespace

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
    g() = Services{};
    resetProcessValues();
    resetRemoteConfig();
    resetSystemMessageList();
}
