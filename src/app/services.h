#pragma once

#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"

class AnalyticsSink;
class Clock;
class LocalDb;
class PlatformInfo;
class Preferences;
class Random;
class RemoteConfigCache;
class SecretStore;
class ToastSink;
struct DeploymentSettings;

// The platform services, the chat store, the deployment settings, the secrets and the cached
// configuration document of the process. The wiring builds one set at start and hands it to every
// controller and repository through its constructor; tests build theirs from fakes. Holders copy
// the struct: the services themselves outlive them.
struct AppServices {
    PlatformInfo &platform;
    Clock &clock;
    Random &random;
    Preferences &preferences;
    ToastSink &toastSink;
    AnalyticsSink &analyticsSink;
    LocalDb &db;
    const DeploymentSettings &deployment;
    // Keys, session cookie and cached credentials: the system keychain, or encrypted preferences.
    SecretStore &secrets;
    RemoteConfigCache &configCache;  // the last good configuration document, in the configuration folder

    Toast toast() const { return Toast(toastSink); }
    LoggingUploader analytics() const { return LoggingUploader(analyticsSink, platform); }
    UmActions umActions() const { return UmActions(analytics()); }
    UmengMixin umengMixin() const { return UmengMixin(analytics()); }
};
