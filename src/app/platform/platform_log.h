#pragma once

#include <QLoggingCategory>

// Log lines of the platform adapters: paths, preferences (category "xingyu.app.platform").
Q_DECLARE_LOGGING_CATEGORY(lcAppPlatform)
