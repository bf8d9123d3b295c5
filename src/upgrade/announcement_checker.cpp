/*
 * Decides from the remote configuration which message panel, if any, is due; nullopt means nothing
 * to open. The limited notices test their conditions first and raise their stored counter last, so
 * a call that returns no panel uses up no showing.
 */
#include "upgrade/announcement_checker.h"

#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"

namespace {
const QString kConfirm = QStringLiteral("确定");
}

std::optional<AnnouncementPanel> AnnouncementChecker::checkMinAppVersion(const GlobalRemoteConfig &config) {
    if (config.minAppVersionString.isEmpty()) return std::nullopt;
    // A true result is taken to mean that the running version is behind the second argument.
    if (!GlobalRemoteConfig::checkVersion(appVersion(), config.minAppVersionString)) return std::nullopt;
    return AnnouncementPanel{kMinVersionTitle, config.minAppVersionContent, kConfirm};
}

std::optional<AnnouncementPanel> AnnouncementChecker::checkAnnouncement(const GlobalRemoteConfig &config,
                                                                        const QString &currentScene) const {
    Preferences &sp = _services.preferences;
    const AnnouncementRemoteConfig &a = config.announcementRemoteConfig;
    const QString scene = a.showScene.isEmpty() ? QStringLiteral("login") : a.showScene;
    if (scene != currentScene) return std::nullopt;
    // A substring match: "android,ios" admits a platform whose os() is "ios".
    if (a.platform != QLatin1String("all") && !a.platform.contains(_services.platform.os())) return std::nullopt;
    if (a.popTimes <= 0) return std::nullopt;
    // The counter belongs to a.key, so an announcement with a new key starts again from 0.
    const QString key = kAnnouncementSpKey + a.key;
    const qint64 shown = sp.getInt(key, 0);
    if (shown >= a.popTimes) return std::nullopt;
    // With popTimes 2 the stored count goes 0 to 1, then 1 to 2, and the third call stops at 2 >=
    // 2.
    sp.setInt(key, shown + 1);
    return AnnouncementPanel{kAnnouncementTitle, a.value, kConfirm};
}

std::optional<AnnouncementPanel> AnnouncementChecker::checkAutoCodeGuild(const GlobalRemoteConfig &config) const {
    if (!config.funcEnable(QStringLiteral("EnableAutoCode"), currentUserId(), _services.platform, {.needLogin = true}))
        return std::nullopt;
    Preferences &sp = _services.preferences;
    if (!config.autoCodeParam.enableGuild) return std::nullopt;
    const qint64 shown = sp.getInt(kAutoCodeGuildSpKey, 0);
    if (shown >= config.autoCodeParam.guildShowTimes) return std::nullopt;
    // One counter for these preferences, not one per user.
    sp.setInt(kAutoCodeGuildSpKey, shown + 1);
    return AnnouncementPanel{kGuildTitle, config.autoCodeParam.guildImageUrl, kGuildButton, true};
}
