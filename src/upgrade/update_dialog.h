#pragma once

#include <QObject>
#include <QString>
#include <QCoroTask>
#include <memory>

#include "upgrade/upgrade_checker.h"

class FileDownloader;
class StoragePermission;
class UpdatePlatform;

// The update dialog's state and rules: not started (progress 0) → downloading → finished (100,
// desktops; Android closes at 100). macOS, iOS and Linux hand over to the browser and close. A
// failed download goes back to "not started" with the reason shown, so the dialog can be closed.
// The answer goes to the preferences of its services, notices to their toasts.
class UpdateDialog : public QObject {
    Q_OBJECT
public:
    static inline const QString kWaitText = QStringLiteral("请等待下载完成");
    static inline const QString kNoPermissionText = QStringLiteral("当前应用没有文件读写权限，请先在权限管理中允许!");
    static inline const QString kDownloadingText = QStringLiteral("正在下载");
    static inline const QString kFailedText = QStringLiteral("下载失败，请检查网络后重试，或到官网下载最新版本");
    static inline const QString kApkName = QStringLiteral("lumo.apk");
    // Progress of a download that started but has reported nothing yet.
    static constexpr double kStarted = 0.001;

    UpdateDialog(AppServices services, AppUpdateCheckResult result, UpdatePlatform *platform,
                 StoragePermission *storage, QObject *parent = nullptr);
    ~UpdateDialog() override;

    const AppUpdateCheckResult &result() const { return _result; }
    double progress() const { return _progress; }
    qint64 totalBytes() const { return _totalBytes; }
    QString downloadDir() const { return _downloadDir; }
    QString failure() const { return _failure; }
    bool downloading() const { return _progress != 0 && _progress != 100; }

    QString title() const;
    // The text under the title; empty while the progress bar shows.
    QString body() const;
    // "12.5%" and "1.20 Mb/9.60 Mb" under the progress bar.
    QString percentText() const;
    QString sizeText() const;

    // "取消": the answer is stored; refused with a toast while downloading.
    void cancel();
    // System back or escape: whether the dialog may close.
    bool back();
    void confirm();

    // Bytes as "0.99 Kb", "1.00 Mb", "1.00 Gb" (two decimals, 1024 steps).
    static QString convertFileSize(qint64 bytes);

signals:
    void changed();
    void closeRequested();

private:
    void setProgress(double progress, qint64 totalBytes);
    void startDesktopDownload(const QString &url);
    QCoro::Task<> startAndroidUpdate();
    void onFailed(const QString &error);
    void storeAnswer();

    AppServices _services;
    AppUpdateCheckResult _result;
    UpdatePlatform *_platform;
    StoragePermission *_storage;
    double _progress = 0;
    qint64 _totalBytes = 0;
    QString _downloadDir;
    QString _failure;
    bool _updaterRunning = false;
    std::unique_ptr<FileDownloader> _downloader;
};
