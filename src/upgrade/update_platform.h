#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "app/toast/toast.h"

class FileDownloader;

// One report of the Android in-app updater: total length, percentage and status (3 = successful,
// 4 = failed).
struct AppUpdaterEvent {
    static constexpr int kSuccessful = 3;
    static constexpr int kFailed = 4;
    qint64 total = 0;
    double percent = 0;
    int status = 0;
};

// What the update dialog asks of the operating system: the browser, the file manager and the
// in-app updater of Android (the storage permission is a StoragePermission of its own).
class UpdatePlatform {
public:
    using OnUpdaterEvent = std::function<void(const AppUpdaterEvent &event)>;
    virtual ~UpdatePlatform() = default;

    virtual void openUrl(const QString &url) = 0;
    virtual void openFolder(const QString &dir) = 0;
    // Where a desktop download goes: <application support>/download.
    virtual QString downloadDir() const = 0;
    // Downloads the package under fileName and asks to install it when done; false when it cannot
    // start. Events arrive until a successful or failed one, or until stopUpdater.
    virtual bool startUpdater(const QString &url, const QString &fileName, OnUpdaterEvent onEvent) = 0;
    virtual void stopUpdater() = 0;
};

// The desktop services through Qt. The phone layouts run on a desktop too: there the updater
// downloads the package into the download folder.
class QtUpdatePlatform : public UpdatePlatform {
public:
    // toast: where a link no browser takes is reported (it is copied instead).
    QtUpdatePlatform(QString appSupportDir, Toast toast);
    ~QtUpdatePlatform() override;

    void openUrl(const QString &url) override;
    void openFolder(const QString &dir) override;
    QString downloadDir() const override;
    bool startUpdater(const QString &url, const QString &fileName, OnUpdaterEvent onEvent) override;
    void stopUpdater() override;

private:
    QString _appSupportDir;
    Toast _toast;
    std::unique_ptr<FileDownloader> _updater;
};
