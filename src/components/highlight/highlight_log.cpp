/*
 * Defines the logging category for warnings from the highlighter and its themes.
 */
#include "components/highlight/highlight_log.h"

Q_LOGGING_CATEGORY(lcHighlight, "xingyu.components.highlight")
