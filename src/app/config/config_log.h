#pragma once

#include <QLoggingCategory>

// Log lines of the start-up, the configuration document and the proxy choice ("xingyu.app.config").
Q_DECLARE_LOGGING_CATEGORY(lcAppConfig)
