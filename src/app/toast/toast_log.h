#pragma once

#include <QLoggingCategory>

// Log lines of the toasts: failed sinks, and every toast while no window shows them ("xingyu.app.toast").
Q_DECLARE_LOGGING_CATEGORY(lcAppToast)
