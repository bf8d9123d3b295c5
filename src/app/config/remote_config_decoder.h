#pragma once

#include "app/config/global_remote_config.h"

#include <QString>
#include <optional>
#include <stdexcept>

// Why a configuration document was rejected (wrong member type, missing required member,
// unreadable JSON).
class RemoteConfigRejected : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Random;
struct DeploymentSettings;

// Applies a configuration document onto the record in force. Types are strict: a real must be
// written with a fraction or exponent, an integer without; absent scalars keep the value in force,
// absent lists become empty, absent objects become their defaults (with the deployment's hosts).
// isIOS is the platform's; the proxy server is drawn from "ProxyUrlList" with random.
class RemoteConfigDecoder {
public:
    RemoteConfigDecoder(const DeploymentSettings &deployment, bool isIOS, Random &random);

    // Throws RemoteConfigRejected; the record in force is never touched.
    GlobalRemoteConfig apply(const GlobalRemoteConfig &inForce, const QString &document) const;
    // Same, but logs the reason of a rejection and returns none.
    std::optional<GlobalRemoteConfig> tryApply(const GlobalRemoteConfig &inForce, const QString &document) const;

private:
    GlobalRemoteConfig _defaults;
    Random &_random;
};
