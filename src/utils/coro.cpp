/*
 * Defines the logging category under which detach reports escaped exceptions.
 */
#include "utils/coro.h"

Q_LOGGING_CATEGORY(lcCoro, "xingyu.utils.coro")
