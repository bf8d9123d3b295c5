/*
 * Runs the update dialog as a small state machine held in _progress: 0 is idle, 100 is done and
 * anything else counts as downloading. The texts are computed from it, and setProgress emits
 * changed so that they are read again. confirm picks the route for the platform; the desktop and
 * Android downloads both report through setProgress and onFailed, while the other routes open a
 * link and ask to close.
 */
#include "upgrade/update_dialog.h"

#include <QDir>
#include <QPointer>
#include <QUrl>

#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/storage_permission.h"
#include "app/toast/toast.h"
#include "upgrade/file_downloader.h"
#include "upgrade/update_platform.h"
#include "utils/coro.h"

UpdateDialog::UpdateDialog(AppServices services, AppUpdateCheckResult result, UpdatePlatform *platform,
                           StoragePermission *storage, QObject *parent)
    : QObject(parent), _services(services), _result(std::move(result)), _platform(platform), _storage(storage) {}

UpdateDialog::~UpdateDialog() {
    // The updater's callback captures this, so it has to be stopped before the dialog goes.
    // _platform must outlive the dialog.
    if (_updaterRunning) _platform->stopUpdater();
}

QString UpdateDialog::convertFileSize(qint64 bytes) {
    // k counts kilobytes, so the limit 1048576 below is one gigabyte. For 1048576 bytes k is 1024,
    // which fails the first test and gives "1.00 Mb".
    const double k = double(bytes) / 1024.0;
    if (k < 1024) return QString::number(k, 'f', 2) + QStringLiteral(" Kb");
    if (k < 1048576) return QString::number(k / 1024, 'f', 2) + QStringLiteral(" Mb");
    return QString::number(k / 1024 / 1024, 'f', 2) + QStringLiteral(" Gb");
}

QString UpdateDialog::title() const {
    if (_progress == 0) return QStringLiteral("发现新版本");
    if (_progress == 100 && _services.platform.isDesk()) return QStringLiteral("下载完成");
    return QStringLiteral("下载中");
}

QString UpdateDialog::body() const {
    if (_progress == 0) {
        QString text = QStringLiteral("检测到当前版本为 ") + _result.currentVersion + QStringLiteral("，是否升级到 ") +
                       _result.latestVersion + QStringLiteral(" 版本？\n") + _result.extraContent;
        if (!_failure.isEmpty())
            text += QStringLiteral("\n") + kFailedText + QStringLiteral(" (") + _failure + QStringLiteral(")");
        return text;
    }
    if (_progress == 100 && _services.platform.isDesk())
        return QStringLiteral("下载完成，点击确定，进入目录，解压使用新版本。\n") + _downloadDir;
    return {};
}

QString UpdateDialog::percentText() const {
    return QString::number(_progress, 'f', 1) + QStringLiteral("%");
}

QString UpdateDialog::sizeText() const {
    // Worked back from the percentage, as the received bytes are not kept: 50 % of 10485760 is
    // 5242880, shown as "5.00 Mb/10.00 Mb".
    const auto received = qint64(double(_totalBytes) * _progress / 100.0);
    return convertFileSize(received) + QStringLiteral("/") + convertFileSize(_totalBytes);
}

void UpdateDialog::storeAnswer() {
    // UpgradeChecker reads this key to hold back the next unforced offer until the following local
    // midnight.
    _services.preferences.setInt(UpgradeChecker::kLastShowDialogTimeKey, _services.clock.nowMs());
}

void UpdateDialog::cancel() {
    // Stored before the download check, so a refused cancel counts as an answer too.
    storeAnswer();
    if (downloading()) {
        _services.toast().warning(kWaitText);
        return;
    }
    emit closeRequested();
}

bool UpdateDialog::back() {
    // Closing this way stores no answer, so it does not put off the next offer.
    if (_progress == 0) return true;
    _services.toast().warning(kWaitText);
    return false;
}

void UpdateDialog::confirm() {
    const PlatformInfo &platform = _services.platform;
    if (_progress == 100 && platform.isDesk()) {
        _platform->openFolder(_downloadDir);
        emit closeRequested();
        return;
    }
    // A second confirm during a download must not start another one.
    if (_progress != 0) return;
    storeAnswer();
    const GlobalRemoteConfig &config = remoteConfig();
    if (platform.isMacOS()) {
        _services.toast().successLong(config.officialWebsite);
        _platform->openUrl(config.macUrl);
        emit closeRequested();
    } else if (platform.isWindows()) {
        startDesktopDownload(config.windowsUrl);
    } else if (platform.isIOS()) {
        _platform->openUrl(config.iOSUrl);
        emit closeRequested();
    } else if (platform.isAndroid()) {
        xingyu::detach(startAndroidUpdate(), "android-update");
    } else {
        // No package is published for Linux: the official website tells how to get the new version.
        _platform->openUrl(config.officialWebsite);
        emit closeRequested();
    }
}

void UpdateDialog::setProgress(double progress, qint64 totalBytes) {
    // Repeated reports with the same values cause no redraw.
    if (progress == _progress && totalBytes == _totalBytes) return;
    _progress = progress;
    _totalBytes = totalBytes;
    emit changed();
}

void UpdateDialog::startDesktopDownload(const QString &url) {
    const QUrl source(url);
    // An address that ends in a slash has no file name, hence the fallback.
    const QString name = source.fileName().isEmpty() ? QStringLiteral("xingyu-update") : source.fileName();
    _downloadDir = _platform->downloadDir();
    _failure.clear();
    _downloader = std::make_unique<FileDownloader>();
    connect(_downloader.get(), &FileDownloader::progress, this, [this](qint64 received, qint64 total) {
        if (total <= 0) return;  // size unknown: the texts stay at their start
        // Equal counts give exactly 100.0, because the states are told apart by exact comparison
        // with 100. Otherwise 50 of 200 bytes gives 25.
        setProgress(received == total ? 100.0 : double(received) / double(total) * 100.0, total);
    });
    // Also brings the dialog to 100 when the server never sent a length and no progress was set.
    connect(_downloader.get(), &FileDownloader::finished, this,
            [this](const QString &) { setProgress(100, _totalBytes); });
    connect(_downloader.get(), &FileDownloader::failed, this, &UpdateDialog::onFailed);
    // Must come before start, which can emit failed at once when the file cannot be opened; set
    // afterwards, kStarted would overwrite the reset made by onFailed and leave the dialog stuck
    // in downloading.
    setProgress(kStarted, 0);
    _downloader->start(source, QDir(_downloadDir).filePath(name));
}

QCoro::Task<> UpdateDialog::startAndroidUpdate() {
    if (!_storage->granted()) {
        // The dialog may be destroyed while the permission request is pending, so no member may be
        // touched after the co_await until self is checked.
        const QPointer<UpdateDialog> self(this);
        StoragePermission *storage = _storage;
        const bool granted = co_await storage->request();
        if (!self) co_return;
        if (!granted) {
            if (!_storage->granted()) _services.toast().warning(kNoPermissionText);
            emit closeRequested();
            co_return;
        }
    }
    // Progress is still 0 during the permission request, so confirm can be called again and a
    // second coroutine can get here after the first has started the updater.
    if (_updaterRunning) {
        _services.toast().warning(kDownloadingText);
        co_return;
    }
    _failure.clear();
    setProgress(kStarted, 0);
    _updaterRunning = _platform->startUpdater(_result.url, kApkName, [this](const AppUpdaterEvent &event) {
        if (event.status == AppUpdaterEvent::kSuccessful) {
            _updaterRunning = false;
            _platform->stopUpdater();
            setProgress(100, _totalBytes);
            emit closeRequested();
        } else if (event.status == AppUpdaterEvent::kFailed) {
            _updaterRunning = false;
            _platform->stopUpdater();
            onFailed(QStringLiteral("status %1").arg(event.status));
        } else {
            setProgress(event.percent, event.total);
        }
    });
    // Back to 0, so that confirm and back work again.
    if (!_updaterRunning) {
        setProgress(0, 0);
        _services.toast().warning(kNoPermissionText);
    }
}

void UpdateDialog::onFailed(const QString &error) {
    // Set before setProgress, since body() reads it when changed arrives. An empty reason becomes
    // "?" because body() shows the failure line only for a non-empty text.
    _failure = error.isEmpty() ? QStringLiteral("?") : error;
    _services.toast().error(kFailedText);
    _progress = -1;  // force the change below even from an unchanged state
    setProgress(0, 0);
}
