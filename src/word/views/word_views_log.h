#pragma once

#include <QLoggingCategory>

// The window's adaptors of the word package.
Q_DECLARE_LOGGING_CATEGORY(lcWordViews)
