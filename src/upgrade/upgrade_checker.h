#pragma once

#include <QString>
#include <optional>

#include "app/services.h"

class GlobalRemoteConfig;

// What the update dialog is opened with.
struct AppUpdateCheckResult {
    bool shouldUpdate = false;
    QString currentVersion;
    QString latestVersion;
    QString url;  // the Android package address
    QString extraContent;
};

// Whether a newer version should be offered now. Reads the running version (appVersion()), and from
// its services the platform, the time, the last answer to the dialog (preferences) and the toasts.
class UpgradeChecker {
public:
    static inline const QString kLastShowDialogTimeKey = QStringLiteral("last_show_dialog_time");
    static inline const QString kUpToDateText = QStringLiteral("当前已是最新版本!");

    explicit UpgradeChecker(AppServices services) : _services(services) {}

    // The dialog's input when it should open. Up to date: the toast "当前已是最新版本!" when
    // showToastLast, and nothing. An answered dialog comes back at the earliest at the next local
    // midnight after the answer; force opens it at once.
    std::optional<AppUpdateCheckResult> checkUpgrade(const GlobalRemoteConfig &config, bool force,
                                                     bool showToastLast = false) const;
    // The first local midnight after the instant lastAnswerMs.
    static qint64 nextShowTime(qint64 lastAnswerMs);

private:
    AppServices _services;
};
