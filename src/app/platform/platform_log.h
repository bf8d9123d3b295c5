#pragma once

#include <QLoggingCategory>

// Log lines of the platform adapters and deployment settings (category "xingyu.app").
Q_DECLARE_LOGGING_CATEGORY(lcAppPlatform)
