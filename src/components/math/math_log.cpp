/*
 * Defines the logging category that the formula code's warnings use.
 */
#include "components/math/math_log.h"

Q_LOGGING_CATEGORY(lcMath, "xingyu.components.math")
