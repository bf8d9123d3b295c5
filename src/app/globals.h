#pragma once

#include <QList>
#include <QString>
#include <memory>

class GlobalRemoteConfig;
class PlatformInfo;
class Clock;
class Random;
class Preferences;
class ToastSink;
class AnalyticsSink;
struct SystemMessage;

// The process-wide values the product names, and the platform services behind its static-style
// operations (toasts, analytics, time windows, draws). Everything else is passed through
// constructors. Single-threaded like the rest of the app: no locking.

// The configuration record in force; created on first use with the built-in defaults and isIOS
// taken from the platform. Replaced as a whole when a document is applied.
const GlobalRemoteConfig &remoteConfig();
void setRemoteConfig(const GlobalRemoteConfig &config);

// True on Windows, macOS and Linux (from the installed PlatformInfo).
bool isDesk();

// Version of the running app; PackageInfo::version() until a configuration load sets it.
QString appVersion();
void setAppVersion(const QString &version);

// Id of the logged-in user; "" when nobody is logged in.
QString currentUserId();
void setCurrentUserId(const QString &userId);

// User-state values owned by the user controller; held here so every package can read them.
bool privateKeyMode();
void setPrivateKeyMode(bool enabled);
QString gpt4ApiKey();
void setGpt4ApiKey(const QString &key);
bool useAppFlag();
void setUseAppFlag(bool enabled);

// The in-memory system-message list (see system_message.h for its lookups).
const QList<SystemMessage> &systemMessageList();
void setSystemMessageList(QList<SystemMessage> list);

// Platform services. Defaults: QtPlatformInfo, SystemClock, an OS-seeded Random, MemoryPreferences,
// a toast sink that logs, and NullAnalyticsSink. The app installs the real ones at start.
PlatformInfo &appPlatform();
void setAppPlatform(std::shared_ptr<PlatformInfo> platform);
Clock &appClock();
void setAppClock(std::shared_ptr<Clock> clock);
Random &appRandom();
void setAppRandom(std::shared_ptr<Random> random);
Preferences &appPreferences();
void setAppPreferences(std::shared_ptr<Preferences> preferences);
ToastSink &appToastSink();
void setAppToastSink(std::shared_ptr<ToastSink> sink);
AnalyticsSink &appAnalyticsSink();
void setAppAnalyticsSink(std::shared_ptr<AnalyticsSink> sink);

// Back to process-start values: default services, default record, empty user, version from the
// package, the one-entry system-message list. For tests.
void resetGlobals();
