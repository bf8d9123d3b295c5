/*
 * Defines the two authentication log categories that the header declares.
 */
#include "authentication/auth_log.h"

Q_LOGGING_CATEGORY(lcAuthRepository, "xingyu.authentication.repository")
Q_LOGGING_CATEGORY(lcAuthUser, "xingyu.authentication.user")
