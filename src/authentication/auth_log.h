#pragma once

#include <QLoggingCategory>

// Diagnostic lines of the authentication package: operation names, user ids, codes and messages only.
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
