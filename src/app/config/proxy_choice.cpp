// Choice of the proxy server and the security mode of GlobalRemoteConfig.
#include "app/app_log.h"
#include "app/config/global_remote_config.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"
#include "utils/salsa20_util.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <exception>

namespace {

const QString kDynamicProxyUrlSpKey = QStringLiteral("dynamicProxyUrlSpKey");
const QString kEnableSecuritySpKey = QStringLiteral("kEnableSecuritySpKey");
const QString kAutoEnableSecuritySpKey = QStringLiteral("kAutoEnableSecuritySpKey");
const QString kAutoEnableSecurityTimeSpKey = QStringLiteral("kAutoEnableSecurityTimeSpKey");
const QString kTouchSecurityTimesSpKey = QStringLiteral("kTouchSecurityTimesSpKey");
const QString kLastTouchSecurityTimeSpKey = QStringLiteral("kLastTouchSecurityTimeSpKey");
const QString kGPT4RequestDataKey = QStringLiteral("kGPT4RequestDataKey");

QString drawOne(const QStringList &list) {
    return list.at(appRandom().nextInt(int(list.size())));
}

// The GPT-4 URLs stored (encrypted) with the GPT-4 key record; none when absent or unreadable.
struct Gpt4Urls {
    QString url;
    QString securityUrl;
};

std::optional<Gpt4Urls> readGpt4Urls(const Preferences &sp) {
    const QString stored = sp.getString(kGPT4RequestDataKey);
    if (stored.isEmpty()) return std::nullopt;
    try {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(Salsa20Util::decrypt(stored).toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            qCInfo(lcApp) << "getProxyUrl: GPT4 request data unreadable, ignored";
            return std::nullopt;
        }
        const QJsonObject json = doc.object();
        return Gpt4Urls{json.value(QLatin1String("url")).toString(),
                        json.value(QLatin1String("securityUrl")).toString()};
    } catch (const std::exception &e) {
        qCInfo(lcApp) << "getProxyUrl: GPT4 request data not decoded, ignored:" << e.what();
        return std::nullopt;
    }
}

}  // namespace

QString GlobalRemoteConfig::randomOneProxyUrl() const {
    if (proxyUrlList.isEmpty()) return defaultProxyUrl();
    return drawOne(proxyUrlList);
}

QString GlobalRemoteConfig::getNetUrl() const {
    if (netUrlList.isEmpty()) return {};
    return drawOne(netUrlList);
}

QString GlobalRemoteConfig::getProxyUrl(Preferences &sp, bool useGPT4) const {
    const QString userId = currentUserId();
    if (useGPT4 && funcEnable(QStringLiteral("EnableNewGPT4ApiKeyRequest"), userId)) {
        if (const auto urls = readGpt4Urls(sp)) {
            if (usedSecurityMode(sp) && !urls->securityUrl.isEmpty()) {
                qCInfo(lcApp) << "getProxyUrl: GPT4 security url";
                return urls->securityUrl;
            }
            if (!urls->url.isEmpty()) {
                qCInfo(lcApp) << "getProxyUrl: GPT4 url";
                return urls->url;
            }
        }
    }
    const auto security = getSecurityProxyUrl(sp);
    if (security && !security->isEmpty()) {
        qCInfo(lcApp) << "getProxyUrl: security proxy";
        return *security;
    }
    try {
        if (!funcEnable(QStringLiteral("EnableProxyAutoSwitch"), userId)) {
            qCInfo(lcApp) << "getProxyUrl: fixed proxy";
            return proxy;
        }
        const QString dynamic = sp.getString(kDynamicProxyUrlSpKey);
        if (!dynamic.isEmpty()) {
            qCInfo(lcApp) << "getProxyUrl: rotating proxy";
            return dynamic;
        }
        const QString drawn = randomOneProxyUrl();
        sp.setString(kDynamicProxyUrlSpKey, drawn);
        qCInfo(lcApp) << "getProxyUrl: rotating proxy drawn anew";
        return drawn;
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "getProxyUrl failed, default proxy:" << e.what();
        return defaultProxyUrl();
    }
}

std::optional<QString> GlobalRemoteConfig::getSecurityProxyUrl(const Preferences &sp) const {
    try {
        if (!funcEnable(QStringLiteral("EnableSecurityModeSwitch"), currentUserId())) {
            qCInfo(lcApp) << "getSecurityProxyUrl disable";
            return std::nullopt;
        }
        const bool on = sp.getBool(kEnableSecuritySpKey, false) || sp.getBool(kAutoEnableSecuritySpKey, false);
        if (on && !networkParam.securityProxyUrl.isEmpty()) return drawOne(networkParam.securityProxyUrl);
        return std::nullopt;
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "getSecurityProxyUrl failed, default proxy:" << e.what();
        return defaultProxyUrl();
    }
}

bool GlobalRemoteConfig::usedSecurityMode(const Preferences &sp) const {
    const auto url = getSecurityProxyUrl(sp);
    return url && !url->isEmpty();
}

void GlobalRemoteConfig::touchSecurityModeNow(Preferences &sp) const {
    try {
        if (!funcEnable(QStringLiteral("EnableSecurityModeSwitch"), currentUserId())) {
            qCInfo(lcApp) << "touchSecurityMode disable";
            return;
        }
        const bool recent =
            !checkKeyTimeSP(kLastTouchSecurityTimeSpKey, sp, 0, 0, networkParam.securityModeDurationSec);
        if (recent) {
            const qint64 count = sp.getInt(kTouchSecurityTimesSpKey, 0) + 1;
            if (count < networkParam.securityModeErrorSize) {
                sp.setInt(kTouchSecurityTimesSpKey, count);
            } else {
                sp.setInt(kTouchSecurityTimesSpKey, 0);
                sp.setBool(kAutoEnableSecuritySpKey, true);
                sp.setInt(kAutoEnableSecurityTimeSpKey, appClock().nowMs());
            }
        } else {
            sp.setInt(kTouchSecurityTimesSpKey, 1);
        }
        sp.setInt(kLastTouchSecurityTimeSpKey, appClock().nowMs());
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "touchSecurityMode failed:" << e.what();
    }
}

void GlobalRemoteConfig::changeSecurityModeNow(Preferences &sp, bool enabled) const {
    if (!funcEnable(QStringLiteral("EnableSecurityModeSwitch"), currentUserId())) {
        qCInfo(lcApp) << "changeSecurityMode disable";
        return;
    }
    sp.setBool(kEnableSecuritySpKey, enabled);
}

// Copies of the record: the global may be replaced while a caller waits.
QCoro::Task<> GlobalRemoteConfig::touchSecurityMode(Preferences *sp) const {
    const GlobalRemoteConfig config = *this;
    config.touchSecurityModeNow(*sp);
    co_return;
}

QCoro::Task<> GlobalRemoteConfig::changeSecurityMode(Preferences *sp, bool enabled) const {
    const GlobalRemoteConfig config = *this;
    config.changeSecurityModeNow(*sp, enabled);
    co_return;
}
