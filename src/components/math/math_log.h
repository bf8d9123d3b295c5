#pragma once

#include <QLoggingCategory>

// Log lines of the formula renderer ("xingyu.components.math").
Q_DECLARE_LOGGING_CATEGORY(lcMath)
