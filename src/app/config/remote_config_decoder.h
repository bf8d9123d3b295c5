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

// Applies a configuration document onto the record in force. Types are strict: a real must be
// written with a fraction or exponent, an integer without; absent scalars keep the value in force,
// absent lists become empty, absent objects become their defaults. isIOS comes from the platform.
class RemoteConfigDecoder {
public:
    // Throws RemoteConfigRejected; the record in force is never touched.
    static GlobalRemoteConfig apply(const GlobalRemoteConfig &inForce, const QString &document);
    // Same, but logs the reason of a rejection and returns none.
    static std::optional<GlobalRemoteConfig> tryApply(const GlobalRemoteConfig &inForce, const QString &document);
};
