#pragma once

#include <QLoggingCategory>

// Log lines of the remote configuration, system messages, analytics and toasts ("xingyu.app").
Q_DECLARE_LOGGING_CATEGORY(lcApp)
