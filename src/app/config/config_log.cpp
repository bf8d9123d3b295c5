/*
 * Defines the logging category shared by the start-up and proxy code.
 */
#include "app/config/config_log.h"

Q_LOGGING_CATEGORY(lcAppConfig, "xingyu.app.config")
