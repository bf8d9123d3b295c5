#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "app/process/process_values.h"

class GlobalRemoteConfig;
class PlatformInfo;
class Clock;
class Random;
class Preferences;
class ToastSink;
class AnalyticsSink;
struct SystemMessage;

// The process-wide values the product names (process_values.h), the configuration record and the
// system-message list in force, and the platform services of code not yet handed its services.
// Single-threaded like the rest of the app: no locking.

// The configuration record in force (defined with the record in app/config); created on first use
// with the built-in defaults, replaced by the wiring with the deployment's and as a whole when a
// document is applied.
const GlobalRemoteConfig &remoteConfig();
void setRemoteConfig(const GlobalRemoteConfig &config);
void resetRemoteConfig();

// The in-memory system-message list (defined in app/system_message, with its lookups).
const QList<SystemMessage> &systemMessageList();
void setSystemMessageList(QList<SystemMessage> list);
void resetSystemMessageList();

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
