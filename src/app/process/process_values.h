#pragma once

#include <QString>

// The process-wide values the product names: set by the wiring and the user controller, read by
// every package. Single-threaded like the rest of the app: no locking.

// True on Windows, macOS and Linux; the wiring sets it from the platform (default true, as on
// the machines the project is built on).
bool isDesk();
void setIsDesk(bool desk);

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

// Back to the values at process start. For tests (resetGlobals() calls it).
void resetProcessValues();
