#pragma once

#include <QString>
#include <optional>

#include "app/config/global_remote_config.h"
#include "app/services.h"

class Clock;
class PlatformInfo;
class Preferences;
class Random;
class SecretStore;
struct DeploymentSettings;

// Which proxy server a completion request goes to, and the security mode, under one configuration
// record: reads and writes the user's preferences sp, reads the stored GPT-4 record from secrets,
// draws with random, checks the function switches for the platform, and falls back to the
// deployment's hosts. Built for one decision and dropped: it holds references.
class ProxyChoice {
public:
    ProxyChoice(const GlobalRemoteConfig &config, Preferences &sp, const SecretStore &secrets, Random &random,
                const PlatformInfo &platform, const DeploymentSettings &deployment);
    // The same with the preferences, secrets, random draws, platform and deployment of services.
    ProxyChoice(const GlobalRemoteConfig &config, const AppServices &services)
        : ProxyChoice(config, services.preferences, services.secrets, services.random, services.platform,
                      services.deployment) {}

    // Base URL for a completion request; never fails (falls back to the default proxy server).
    QString getProxyUrl(bool useGPT4 = false) const;

    // Whether url is one of the proxies of the configuration and deployment in force: the rotation
    // list, the fixed proxy or the deployment's default proxy server.
    bool isKnownProxy(const QString &url) const;
    // Removes the stored rotating proxy when it is not known (drawn under another deployment or an
    // earlier configuration), so the next request draws from the proxies in force. Run after every
    // configuration load.
    void dropStaleProxy() const;

    // A security proxy when security mode is in force; a failure gives the default proxy server.
    std::optional<QString> getSecurityProxyUrl() const;
    bool usedSecurityMode() const;
    // Counts an empty answer towards automatic security mode at the clock's time; failures are
    // swallowed.
    void touchSecurityMode(const Clock &clock) const;
    // The user's switch; false when it could not be kept for the next start (the preferences say why).
    bool changeSecurityMode(bool enabled) const;

private:
    struct Gpt4Urls {
        QString url;
        QString securityUrl;
    };
    std::optional<Gpt4Urls> _readGpt4Urls() const;
    bool _switchOn(const QString &key) const;
    QString _drawOne(const QStringList &list) const;

    GlobalRemoteConfig _config;  // a copy: the record in force may be replaced meanwhile
    Preferences &_sp;
    const SecretStore &_secrets;
    Random &_random;
    const PlatformInfo &_platform;
    const DeploymentSettings &_deployment;
};
