/*
 * Defines the logging category that authentication code writes its diagnostics to.
 */
#include "authentication/auth_log.h"

Q_LOGGING_CATEGORY(lcAuth, "xingyu.authentication")
