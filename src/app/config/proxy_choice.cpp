/*
 * Chooses the proxy address for a request and keeps the security mode that influences the choice.
 * getProxyUrl tries the stored GPT-4 addresses, then a security proxy, then the fixed or the
 * rotating proxy. The switches and address lists come from the configuration record, while the
 * rotating address, the mode flags and the failure count live in the preferences and so outlast
 * this object. touchSecurityMode and changeSecurityMode write the flags that getSecurityProxyUrl
 * reads on the next choice.
 */
#include "app/config/proxy_choice.h"

#include "app/config/config_log.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"
#include "app/settings/deployment_settings.h"
#include "app/platform/secret_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <exception>

namespace {

// These names are storage keys: renaming one orphans the values already stored. The last one is
// looked up in the secret store, the others in the preferences.
const QString kDynamicProxyUrlSpKey = QStringLiteral("dynamicProxyUrlSpKey");
const QString kEnableSecuritySpKey = QStringLiteral("kEnableSecuritySpKey");
const QString kAutoEnableSecuritySpKey = QStringLiteral("kAutoEnableSecuritySpKey");
const QString kAutoEnableSecurityTimeSpKey = QStringLiteral("kAutoEnableSecurityTimeSpKey");
const QString kTouchSecurityTimesSpKey = QStringLiteral("kTouchSecurityTimesSpKey");
const QString kLastTouchSecurityTimeSpKey = QStringLiteral("kLastTouchSecurityTimeSpKey");
const QString kGPT4RequestDataKey = QStringLiteral("kGPT4RequestDataKey");

}  // namespace

ProxyChoice::ProxyChoice(const GlobalRemoteConfig &config, Preferences &sp, const SecretStore &secrets, Random &random,
                         const PlatformInfo &platform, const DeploymentSettings &deployment)
    : _config(config), _sp(sp), _secrets(secrets), _random(random), _platform(platform), _deployment(deployment) {}

// The list must not be empty, since there would be no valid index to draw; the caller tests this
// first.
QString ProxyChoice::_drawOne(const QStringList &list) const {
    return list.at(_random.nextInt(int(list.size())));
}

// Uses funcEnable's default options, so a switch that has no entry in the record counts as on.
bool ProxyChoice::_switchOn(const QString &key) const {
    return _config.funcEnable(key, currentUserId(), _platform);
}

// The GPT-4 URLs kept with the GPT-4 key record; none when absent or unreadable.
std::optional<ProxyChoice::Gpt4Urls> ProxyChoice::_readGpt4Urls() const {
    const QString stored = _secrets.get(kGPT4RequestDataKey);
    if (stored.isEmpty()) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCInfo(lcAppConfig) << "getProxyUrl: GPT4 request data unreadable, ignored";
        return std::nullopt;
    }
    const QJsonObject json = doc.object();
    // A missing or non-text member reads as "", which getProxyUrl treats as no address of that
    // kind.
    return Gpt4Urls{json.value(QLatin1String("url")).toString(), json.value(QLatin1String("securityUrl")).toString()};
}

// The order of the steps is the priority. A GPT-4 record that is absent, unreadable or without a
// usable address does not end the search; it falls through to the general choice below.
QString ProxyChoice::getProxyUrl(bool useGPT4) const {
    if (useGPT4 && _switchOn(QStringLiteral("EnableNewGPT4ApiKeyRequest"))) {
        if (const auto urls = _readGpt4Urls()) {
            if (usedSecurityMode() && !urls->securityUrl.isEmpty()) {
                qCInfo(lcAppConfig) << "getProxyUrl: GPT4 security url";
                return urls->securityUrl;
            }
            if (!urls->url.isEmpty()) {
                qCInfo(lcAppConfig) << "getProxyUrl: GPT4 url";
                return urls->url;
            }
        }
    }
    const auto security = getSecurityProxyUrl();
    if (security && !security->isEmpty()) {
        qCInfo(lcAppConfig) << "getProxyUrl: security proxy";
        return *security;
    }
    try {
        if (!_switchOn(QStringLiteral("EnableProxyAutoSwitch"))) {
            qCInfo(lcAppConfig) << "getProxyUrl: fixed proxy";
            return _config.proxy;
        }
        // The drawn address is stored and reused, so later calls keep to one server until
        // dropStaleProxy removes it.
        QString dynamic = _sp.getString(kDynamicProxyUrlSpKey);
        if (!dynamic.isEmpty()) {
            qCInfo(lcAppConfig) << "getProxyUrl: rotating proxy";
            return dynamic;
        }
        QString drawn = _config.randomOneProxyUrl(_random, _deployment);
        _sp.setString(kDynamicProxyUrlSpKey, drawn);
        qCInfo(lcAppConfig) << "getProxyUrl: rotating proxy drawn anew";
        return drawn;
    } catch (const std::exception &e) {
        qCWarning(lcAppConfig) << "choosing the proxy server failed, the default one is used:" << e.what();
        return _deployment.proxyUrl;
    }
}

bool ProxyChoice::isKnownProxy(const QString &url) const {
    return url == _config.proxy || url == _deployment.proxyUrl || _config.proxyUrlList.contains(url);
}

// Removing the address is enough, because the next rotating choice draws and stores a new one. If
// A is stored and the list changes from A, B to B, C, A goes unless it is also the fixed or the
// deployment's proxy.
void ProxyChoice::dropStaleProxy() const {
    const QString stored = _sp.getString(kDynamicProxyUrlSpKey);
    if (stored.isEmpty() || isKnownProxy(stored)) return;
    qCInfo(lcAppConfig) << "the stored rotating proxy is not among the proxies in force; it is drawn anew";
    _sp.remove(kDynamicProxyUrlSpKey);
}

std::optional<QString> ProxyChoice::getSecurityProxyUrl() const {
    try {
        if (!_switchOn(QStringLiteral("EnableSecurityModeSwitch"))) {
            qCInfo(lcAppConfig) << "getSecurityProxyUrl disable";
            return std::nullopt;
        }
        const bool on = _sp.getBool(kEnableSecuritySpKey, false) || _sp.getBool(kAutoEnableSecuritySpKey, false);
        const QStringList &proxies = _config.networkParam.securityProxyUrl;
        // With the mode on but no security proxy configured there is no result, and getProxyUrl
        // goes on to the ordinary proxies.
        if (on && !proxies.isEmpty()) return _drawOne(proxies);
        return std::nullopt;
    } catch (const std::exception &e) {
        qCWarning(lcAppConfig) << "choosing the security proxy failed, the default proxy server is used:" << e.what();
        return _deployment.proxyUrl;
    }
}

// Answers by making the actual choice, so with the mode on and proxies configured a call also uses
// up one random draw.
bool ProxyChoice::usedSecurityMode() const {
    const auto url = getSecurityProxyUrl();
    return url && !url->isEmpty();
}

// Turns the mode on by itself after repeated calls close together. With the defaults of 2 calls
// and 300 s, the first call stores 1; a second within 300 s reaches 2, resets the count to 0 and
// sets the automatic flag. A call after the window starts again at 1.
void ProxyChoice::touchSecurityMode(const Clock &clock) const {
    try {
        if (!_switchOn(QStringLiteral("EnableSecurityModeSwitch"))) {
            qCInfo(lcAppConfig) << "touchSecurityMode disable";
            return;
        }
        const NetworkParam &network = _config.networkParam;
        // checkKeyTimeSP is true once the window has passed, hence the negation; with no stamp
        // stored the call counts as the first.
        const bool recent = !GlobalRemoteConfig::checkKeyTimeSP(kLastTouchSecurityTimeSpKey, _sp, clock, 0, 0,
                                                                network.securityModeDurationSec);
        if (recent) {
            const qint64 count = _sp.getInt(kTouchSecurityTimesSpKey, 0) + 1;
            if (count < network.securityModeErrorSize) {
                _sp.setInt(kTouchSecurityTimesSpKey, count);
            } else {
                _sp.setInt(kTouchSecurityTimesSpKey, 0);
                _sp.setBool(kAutoEnableSecuritySpKey, true);
                _sp.setInt(kAutoEnableSecurityTimeSpKey, clock.nowMs());
            }
        } else {
            _sp.setInt(kTouchSecurityTimesSpKey, 1);
        }
        // Written last, since an earlier write would make the call look recent to its own test.
        // The window therefore runs from the latest call, not from the first of a series.
        _sp.setInt(kLastTouchSecurityTimeSpKey, clock.nowMs());
    } catch (const std::exception &e) {
        qCWarning(lcAppConfig) << "counting a failed answer towards the security mode failed:" << e.what();
    }
}

// True does not prove that the flag was stored: with the switch off nothing is written, and the
// call still reports success.
bool ProxyChoice::changeSecurityMode(bool enabled) const {
    if (!_switchOn(QStringLiteral("EnableSecurityModeSwitch"))) {
        qCInfo(lcAppConfig) << "changeSecurityMode disable";
        return true;
    }
    return _sp.setBool(kEnableSecuritySpKey, enabled);
}
