#pragma once

#include <QString>
#include <optional>

#include "app/services.h"

class GlobalRemoteConfig;

// One message panel to open: title, a text (or a picture's address when isImage) and one button.
struct AnnouncementPanel {
    QString title;
    QString content;
    QString button;
    bool isImage = false;
    bool operator==(const AnnouncementPanel &) const = default;
};

// The notices the operators steer: the unusable-version notice, the announcement by scene,
// platform and number of showings, and the one-time introduction of ravo. Each returns the panel to
// open, and counts the showing in the preferences of its services where it is limited.
class AnnouncementChecker {
public:
    static inline const QString kAnnouncementSpKey = QStringLiteral("announcementRemoteConfigSpKey");
    static inline const QString kAutoCodeGuildSpKey = QStringLiteral("kAutoCodeGuildSpKey");
    static inline const QString kMinVersionTitle = QStringLiteral("APP不可用,请尽快升级");
    static inline const QString kAnnouncementTitle = QStringLiteral("星屿公告");
    static inline const QString kGuildTitle = QStringLiteral("全新“ravo\"，创建专属应用！");
    static inline const QString kGuildButton = QStringLiteral("知道了");
    // Shown for 5 s after the introduction is closed from a navigation shell.
    static inline const QString kGuildClosedText = QStringLiteral("点击右下角 “ravo” 按钮，开启功能！");
    static constexpr double kGuildClosedSeconds = 5.0;

    explicit AnnouncementChecker(AppServices services) : _services(services) {}

    static std::optional<AnnouncementPanel> checkMinAppVersion(const GlobalRemoteConfig &config);
    // currentScene: "login" (navigation shell), "init" (login page) or "question" (each send).
    std::optional<AnnouncementPanel> checkAnnouncement(const GlobalRemoteConfig &config,
                                                       const QString &currentScene = QStringLiteral("login")) const;
    std::optional<AnnouncementPanel> checkAutoCodeGuild(const GlobalRemoteConfig &config) const;

private:
    AppServices _services;
};
