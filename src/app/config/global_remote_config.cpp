#include "app/config/global_remote_config.h"

#include "app/app_log.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/settings/deployment_settings.h"

#include <QDateTime>
#include <QStringList>

QStringList NetworkParam::defaultSecurityProxyUrl() {
    return {GlobalRemoteConfig::defaultSecurityProxyUrl()};
}

AutoCodeParam::HostDefaults AutoCodeParam::defaults() {
    const auto &settings = DeploymentSettings::current();
    return {settings.autoCodeExampleLink, settings.shareTitleDefaultImageUrl, settings.shareBaseUrl,
            settings.guildImageUrl};
}

GlobalRemoteConfig::GlobalRemoteConfig() {
    const auto &settings = DeploymentSettings::current();
    projectId = settings.projectId;
    projectServer = settings.backendEndpoint;
    officialWebsite = settings.officialWebsite;
    proxy = settings.proxyUrl;
    isIOS = appPlatform().isIOS();
    proxyUrlList = {settings.proxyUrl};
    netUrlList = {settings.webSearchUrl};
    payUrlWX = settings.payUrlWX;
    payUrlOther = settings.payUrlOther;
    commentLink = settings.feedbackPage;
    invitePassCode = settings.invitePassCode;
}

QString GlobalRemoteConfig::defaultProxyUrl() {
    return DeploymentSettings::current().proxyUrl;
}
QString GlobalRemoteConfig::defaultSecurityProxyUrl() {
    return DeploymentSettings::current().securityProxyUrl;
}
QString GlobalRemoteConfig::defaultNetUrl() {
    return DeploymentSettings::current().webSearchUrl;
}

GlobalRemoteConfig GlobalRemoteConfig::copyWith(const GlobalRemoteConfigChanges &c) const {
    GlobalRemoteConfig n = *this;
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

namespace {

// Numeric parts of a version; a missing or unreadable part counts as 0, so a malformed version
// never throws (callers are expected to pass three numbers).
int versionPart(const QStringList &parts, int index) {
    if (index >= parts.size()) return 0;
    bool ok = false;
    const int value = parts.at(index).trimmed().toInt(&ok);
    return ok ? value : 0;
}

}  // namespace

bool GlobalRemoteConfig::checkVersion(const QString &current, const QString &other) {
    const QStringList c = current.split(QLatin1Char('.'));
    const QStringList o = other.split(QLatin1Char('.'));
    for (int i = 0; i < 3; ++i) {
        const int ci = versionPart(c, i);
        const int oi = versionPart(o, i);
        if (oi != ci) return oi > ci;
    }
    return false;
}

bool GlobalRemoteConfig::funcEnable(const QString &key, const QString &userId, FuncEnableOptions options) const {
    const NewFunction *entry = nullptr;
    for (const auto &function : newFunctionList) {
        if (function.key == key) entry = &function;  // the last one decides
    }
    if (!entry) return options.defaultValue;
    if (options.needLogin && userId.isEmpty()) return false;
    if (entry->enablePercent <= 0) return false;
    const QString os = appPlatform().os();
    if (entry->enablePlatform != QLatin1String("all") && !entry->enablePlatform.contains(os)) return false;
    if (checkVersion(appVersion(), entry->minAppVersionString)) return false;
    // A share far above 1.0 must not overflow the conversion: anything above 100 % switches on for none.
    const double percent = entry->enablePercent * 100;
    return hitEnableFunc(userId, percent < 101 ? static_cast<int>(percent) : 101);
}

int GlobalRemoteConfig::userBucket(const QString &userId) {
    // 32-bit FNV-1a: defined byte by byte, so the bucket is the same on every run, platform and
    // version (QHash/std::hash are seeded or implementation-defined).
    quint32 hash = 2166136261u;
    for (const char byte : userId.toUtf8()) {
        hash ^= static_cast<quint8>(byte);
        hash *= 16777619u;
    }
    return static_cast<int>(hash % 100u);
}

bool GlobalRemoteConfig::hitEnableFunc(const QString &userId, int percent) {
    if (percent < 0 || percent > 100) return false;
    return userBucket(userId) < percent;
}

bool GlobalRemoteConfig::checkKeyTimeSP(const QString &key, const Preferences &sp, int day, int hour, int seconds) {
    const qint64 stamp = sp.getInt(key, 0);
    const qint64 windowMs = (qint64(day) * 24 * 3600 + qint64(hour) * 3600 + qint64(seconds)) * 1000;
    QDateTime end = QDateTime::fromMSecsSinceEpoch(stamp, Qt::LocalTime).addMSecs(windowMs);
    end = end.addMSecs(-end.time().msec());  // whole seconds, as the window has always been measured
    return appClock().nowMs() >= end.toMSecsSinceEpoch();
}

QCoro::Task<bool> GlobalRemoteConfig::checkKeyTime(QString key, KeyTimeWindow window) {
    co_return checkKeyTimeSP(key, appPreferences(), window.day, window.hour, window.seconds);
}

bool GlobalRemoteConfig::spTimesEnable(Preferences &sp, const QString &key, int maximum) {
    const qint64 times = sp.getInt(key, 0);
    if (times >= maximum) return false;
    sp.setInt(key, times + 1);
    return true;
}

bool GlobalRemoteConfig::sEnableGPT4(bool enableGPT4) {
    if (remoteConfig().funcEnable(QStringLiteral("EnableGPT4"), currentUserId(),
                                  {.defaultValue = true, .needLogin = true})) {
        return true;
    }
    return enableGPT4;
}
