#pragma once

#include <QLoggingCategory>

// Log lines of the platform adapters: paths, preferences (category "xingyu.app.platform").
Q_DECLARE_LOGGING_CATEGORY(lcAppPlatform)

// Log lines of the secret store: which keychain answers, moves and fallbacks; never a secret
// (category "xingyu.app.secrets").
Q_DECLARE_LOGGING_CATEGORY(lcAppSecrets)
