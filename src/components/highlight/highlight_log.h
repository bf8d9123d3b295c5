#pragma once

#include <QLoggingCategory>

// Log lines of the code highlighter and its themes ("xingyu.components.highlight").
Q_DECLARE_LOGGING_CATEGORY(lcHighlight)
