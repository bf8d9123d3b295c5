#pragma once

// For fixtures that install their fakes with the process-wide setters (setAppClock, …) rather
// than building a TestServices: the same objects as the set a constructor takes. Valid while the
// installed objects stay installed.

#include "app/globals.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"

inline AppServices processServices() {
    return AppServices{appPlatform(),  appClock(),         appRandom(),         appPreferences(),
                       appToastSink(), appAnalyticsSink(), LocalDb::instance(), DeploymentSettings::current()};
}
