#pragma once

#include <QString>
#include <optional>

class GlobalRemoteConfig;
class Preferences;

// What the update dialog is opened with. error, md5 and appSize are declared for the record's
// users elsewhere and never filled here.
struct AppUpdateCheckResult {
    bool shouldUpdate = false;
    QString currentVersion;
    QString latestVersion;
    QString url;  // the Android package address
    QString extraContent;
    QString error;
    QString md5;
    qint64 appSize = 0;
};

// Whether a newer version should be offered now. Reads the running version (appVersion()), the
// platform (appPlatform()), the time (appClock()) and the last answer to the dialog.
class UpgradeChecker {
public:
    static inline const QString kLastShowDialogTimeKey = QStringLiteral("last_show_dialog_time");
    static inline const QString kUpToDateText = QStringLiteral("当前已是最新版本!");

    // The dialog's input when it should open. Up to date: the toast "当前已是最新版本!" when
    // showToastLast, and nothing. An answered dialog comes back at the earliest at the next local
    // midnight after the answer; force opens it at once.
    static std::optional<AppUpdateCheckResult> checkUpgrade(const GlobalRemoteConfig &config, const Preferences &sp,
                                                            bool force, bool showToastLast = false);
    // The first local midnight after the instant lastAnswerMs.
    static qint64 nextShowTime(qint64 lastAnswerMs);
};
