/*
 * Gives tests an app environment posing as Windows, version 1.8.3, unless told otherwise.
 */
#pragma once

#include "app_config/app_globals_fixture.h"

struct UpgradeFixture : AppGlobalsFixture {
    std::shared_ptr<RecordingToastSink> toasts = services.toasts;
    explicit UpgradeFixture(const QString &os = QStringLiteral("windows"),
                            const QString &version = QStringLiteral("1.8.3"))
        : AppGlobalsFixture(os, version) {}
    /* Starts from defaults(), not the current config, so successive calls do not accumulate. */
    void config(const GlobalRemoteConfigChanges &changes) { setRemoteConfig(defaults().copyWith(changes)); }
};
