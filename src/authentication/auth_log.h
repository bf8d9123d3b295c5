#pragma once

#include <QLoggingCategory>

// The authentication package's diagnostic lines, one category per subsystem. They carry operation
// names, user ids, codes and the backend's messages; never a password, key, session cookie or code.
Q_DECLARE_LOGGING_CATEGORY(lcAuthRepository)  // the backend: account, coin and pages APIs
Q_DECLARE_LOGGING_CATEGORY(lcAuthUser)        // the user's state: keys and switches
