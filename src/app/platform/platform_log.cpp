/*
 * Defines both log categories once; the header's declarations link to these.
 */
#include "app/platform/platform_log.h"

Q_LOGGING_CATEGORY(lcAppPlatform, "xingyu.app.platform")
Q_LOGGING_CATEGORY(lcAppSecrets, "xingyu.app.secrets")
