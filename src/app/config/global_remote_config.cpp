/*
 * Holds the configuration record in force and answers questions put to it: whether a function is
 * on for a user, whether a time window has passed, which address to draw. The one record lives
 * behind inForce(), is built when first needed and is overwritten in place afterwards. funcEnable
 * is the central decision and relies on checkVersion and hitEnableFunc. The window and counter
 * helpers keep their state in the preferences passed in, under the caller's key.
 */
#include "app/config/global_remote_config.h"

#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"
#include "app/settings/deployment_settings.h"
#include "utils/version_check.h"

#include <QDateTime>
#include <QStringList>
#include <memory>

// The fixed proxy and the one-element proxy list start from the same address, so both ways of
// choosing agree until another record comes into force.
GlobalRemoteConfig::GlobalRemoteConfig(const DeploymentSettings &deployment, bool ios) : isIOS(ios) {
    projectId = deployment.projectId;
    projectServer = deployment.backendEndpoint;
    officialWebsite = deployment.officialWebsite;
    proxy = deployment.proxyUrl;
    proxyUrlList = {deployment.proxyUrl};
    netUrlList = {deployment.webSearchUrl};
    payUrlWX = deployment.payUrlWX;
    payUrlOther = deployment.payUrlOther;
    commentLink = deployment.feedbackPage;
    invitePassCode = deployment.invitePassCode;
    networkParam.securityProxyUrl = {deployment.securityProxyUrl};
    autoCodeParam.autoCodeExampleLink = deployment.autoCodeExampleLink;
    autoCodeParam.shareTitleDefaultImageUrl = deployment.shareTitleDefaultImageUrl;
    autoCodeParam.shareBaseUrl = deployment.shareBaseUrl;
    autoCodeParam.guildImageUrl = deployment.guildImageUrl;
}

GlobalRemoteConfig::GlobalRemoteConfig() : GlobalRemoteConfig(DeploymentSettings{}, false) {}

namespace {

std::unique_ptr<GlobalRemoteConfig> &inForce() {
    static std::unique_ptr<GlobalRemoteConfig> config;  // created on first use
    return config;
}

}  // namespace

// The reference stays bound to the shared record, whose contents change with the next
// setRemoteConfig; copy a value that must outlive that.
const GlobalRemoteConfig &remoteConfig() {
    auto &config = inForce();
    if (!config) config = std::make_unique<GlobalRemoteConfig>();
    return *config;
}

void setRemoteConfig(const GlobalRemoteConfig &config) {
    auto &current = inForce();
    // Assign in place so references taken earlier stay valid and see the record now in force.
    if (current) {
        *current = config;
    } else {
        current = std::make_unique<GlobalRemoteConfig>(config);
    }
}

void resetRemoteConfig() {
    // Replaced in place: references handed out earlier stay valid.
    if (inForce()) *inForce() = GlobalRemoteConfig();
}

GlobalRemoteConfig GlobalRemoteConfig::copyWith(const GlobalRemoteConfigChanges &c) const {
    GlobalRemoteConfig n = *this;
// A field missing from the lines below would still compile, but its replacement would be silently
// ignored. An empty string that is set counts as a replacement; only an unset optional keeps the
// old value.
#define XY_APPLY(field) \
    if (c.field) n.field = *c.field;
    XY_APPLY(version)
    XY_APPLY(projectId)
    XY_APPLY(projectServer)
    XY_APPLY(androidUrl)
    XY_APPLY(iOSUrl)
    XY_APPLY(macUrl)
    XY_APPLY(windowsUrl)
    XY_APPLY(officialWebsite)
    XY_APPLY(proxy)
    XY_APPLY(lumoCoinDayLimit)
    XY_APPLY(iOSVersion)
    XY_APPLY(versionExtraContent)
    XY_APPLY(isIOS)
    XY_APPLY(randomACSize)
    XY_APPLY(defaultNetResultSize)
    XY_APPLY(proxyUrlList)
    XY_APPLY(netUrlList)
    XY_APPLY(announcementRemoteConfig)
    XY_APPLY(minAppVersionString)
    XY_APPLY(minAppVersionContent)
    XY_APPLY(enableSMS)
    XY_APPLY(enableInviteCode)
    XY_APPLY(invitePassCode)
    XY_APPLY(payUrlWX)
    XY_APPLY(payUrlOther)
    XY_APPLY(newFunctionList)
    XY_APPLY(commentLink)
    XY_APPLY(gpt4Fee)
    XY_APPLY(streamFee)
    XY_APPLY(systemMessageVersion)
    XY_APPLY(streamUsedMaxTokenLimitGPT35)
    XY_APPLY(streamUsedMaxTokenLimitGPT4)
    XY_APPLY(newOpenAiConfig)
    XY_APPLY(networkParam)
    XY_APPLY(limitParam)
    XY_APPLY(gpt4StreamFee)
    XY_APPLY(gpt35StreamFee)
    XY_APPLY(autoCodeParam)
#undef XY_APPLY
    return n;
}

bool GlobalRemoteConfig::checkVersion(const QString &current, const QString &other) {
    return xingyu::isNewerVersion(current, other);
}

bool GlobalRemoteConfig::funcEnable(const QString &key, const QString &userId, const PlatformInfo &platform,
                                    FuncEnableOptions options) const {
    const NewFunction *entry = nullptr;
    for (const auto &function : newFunctionList) {
        if (function.key == key) entry = &function;  // the last one decides
    }
    // This comes before the login test, so without an entry the default also holds for signed-out
    // users, even with needLogin.
    if (!entry) return options.defaultValue;
    if (options.needLogin && userId.isEmpty()) return false;
    if (entry->enablePercent <= 0) return false;
    const QString os = platform.os();
    // A text other than exactly "all" is searched for the system's name, so one entry can list
    // several systems.
    if (entry->enablePlatform != QLatin1String("all") && !entry->enablePlatform.contains(os)) return false;
    if (checkVersion(appVersion(), entry->minAppVersionString)) return false;
    // A share far above 1.0 must not overflow the conversion: anything above 100 % switches on for none.
    const double percent = entry->enablePercent * 100;
    // 1.0 becomes 100 and admits all buckets, 0.25 becomes 25 and admits 0 to 24, while 2.5
    // becomes 101, which hitEnableFunc refuses.
    return hitEnableFunc(userId, percent < 101 ? static_cast<int>(percent) : 101);
}

int GlobalRemoteConfig::userBucket(const QString &userId) {
    // 32-bit FNV-1a: defined byte by byte, so the bucket is the same on every run, platform and
    // version (QHash/std::hash are seeded or implementation-defined).
    quint32 hash = 2166136261u;
    for (const char byte : userId.toUtf8()) {
        // Whether char is signed depends on the platform; without the cast a non-ASCII byte could
        // give different buckets on different systems.
        hash ^= static_cast<quint8>(byte);
        hash *= 16777619u;
    }
    // An empty id skips the loop, so signed-out users share bucket 2166136261 % 100 = 61.
    return static_cast<int>(hash % 100u);
}

bool GlobalRemoteConfig::hitEnableFunc(const QString &userId, int percent) {
    if (percent < 0 || percent > 100) return false;
    return userBucket(userId) < percent;
}

bool GlobalRemoteConfig::checkKeyTimeSP(const QString &key, const Preferences &sp, const Clock &clock, int day,
                                        int hour, int seconds) {
    const qint64 stamp = sp.getInt(key, 0);
    // The 64-bit factors matter: 25 days are already 2160000000 ms, more than a 32-bit int holds.
    const qint64 windowMs = (qint64(day) * 24 * 3600 + qint64(hour) * 3600 + qint64(seconds)) * 1000;
    QDateTime end = QDateTime::fromMSecsSinceEpoch(stamp, Qt::LocalTime).addMSecs(windowMs);
    // A stamp of 10900 ms with a 3 s window gives 13900, trimmed to 13000, so a window can close
    // up to 999 ms early.
    end = end.addMSecs(-end.time().msec());  // whole seconds, as the window has always been measured
    return clock.nowMs() >= end.toMSecsSinceEpoch();
}

QCoro::Task<bool> GlobalRemoteConfig::checkKeyTime(const Preferences *sp, const Clock *clock, QString key,
                                                   KeyTimeWindow window) {
    co_return checkKeyTimeSP(key, *sp, *clock, window.day, window.hour, window.seconds);
}

// With a maximum of 2, successive calls answer true, true, false; a refused call leaves the
// counter as it is.
bool GlobalRemoteConfig::spTimesEnable(Preferences &sp, const QString &key, int maximum) {
    const qint64 times = sp.getInt(key, 0);
    if (times >= maximum) return false;
    sp.setInt(key, times + 1);
    return true;
}

QString GlobalRemoteConfig::randomOneProxyUrl(Random &random, const DeploymentSettings &deployment) const {
    if (proxyUrlList.isEmpty()) return deployment.proxyUrl;
    return proxyUrlList.at(random.nextInt(int(proxyUrlList.size())));
}

QString GlobalRemoteConfig::getNetUrl(Random &random) const {
    if (netUrlList.isEmpty()) return {};
    return netUrlList.at(random.nextInt(int(netUrlList.size())));
}

bool GlobalRemoteConfig::sEnableGPT4(bool enableGPT4, const PlatformInfo &platform) {
    // Without an entry the default true wins, so the account's own flag counts only when an entry
    // exists and turns the function off.
    if (remoteConfig().funcEnable(QStringLiteral("EnableGPT4"), currentUserId(), platform,
                                  {.defaultValue = true, .needLogin = true})) {
        return true;
    }
    return enableGPT4;
}
