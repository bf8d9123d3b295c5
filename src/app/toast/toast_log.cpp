/*
 * Defines the toast log category that the header declares.
 */
#include "app/toast/toast_log.h"

Q_LOGGING_CATEGORY(lcAppToast, "xingyu.app.toast")
