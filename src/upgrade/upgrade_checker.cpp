/*
 * Decides whether to offer an update and gathers what the dialog needs. The version comparison
 * comes before the waiting time, so the up-to-date toast does not depend on when the dialog was
 * last answered.
 */
#include "upgrade/upgrade_checker.h"

#include <QDateTime>

#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/toast/toast.h"

qint64 UpgradeChecker::nextShowTime(qint64 lastAnswerMs) {
    // Uses the local calendar day: an answer at 23:50 expires ten minutes later, one at 00:10
    // almost a day later.
    const QDate day = QDateTime::fromMSecsSinceEpoch(lastAnswerMs).date();
    return day.addDays(1).startOfDay().toMSecsSinceEpoch();
}

std::optional<AppUpdateCheckResult> UpgradeChecker::checkUpgrade(const GlobalRemoteConfig &config, bool force,
                                                                 bool showToastLast) const {
    const QString current = appVersion();
    const QString latest = _services.platform.isIOS() ? config.iOSVersion : config.version;
    if (!GlobalRemoteConfig::checkVersion(current, latest)) {
        if (showToastLast) _services.toast().success(kUpToDateText);
        return std::nullopt;
    }
    // Without a stored answer, 0 puts the next showing in early January 1970, so the dialog is due
    // at once.
    const qint64 last = _services.preferences.getInt(kLastShowDialogTimeKey, 0);
    if (!force && _services.clock.nowMs() < nextShowTime(last)) return std::nullopt;
    AppUpdateCheckResult result;
    result.shouldUpdate = true;
    result.currentVersion = current;
    result.latestVersion = latest;
    result.url = config.androidUrl;
    result.extraContent = config.versionExtraContent;
    return result;
}
