/*
 * Carries out the update dialog's requests with Qt's desktop services and a FileDownloader that
 * plays the in-app updater. The downloader's signals are turned into AppUpdaterEvent values for
 * the caller's callback, which must stay valid until stopUpdater.
 */
#include "upgrade/update_platform.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "app/toast/open_link.h"
#include "upgrade/file_downloader.h"

QtUpdatePlatform::QtUpdatePlatform(QString appSupportDir, Toast toast)
    : _appSupportDir(std::move(appSupportDir)), _toast(toast) {}

QtUpdatePlatform::~QtUpdatePlatform() = default;

void QtUpdatePlatform::openUrl(const QString &url) {
    openLink(url, _toast);
}

void QtUpdatePlatform::openFolder(const QString &dir) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
}

QString QtUpdatePlatform::downloadDir() const {
    return QDir(_appSupportDir).filePath(QStringLiteral("download"));
}

bool QtUpdatePlatform::startUpdater(const QString &url, const QString &fileName, OnUpdaterEvent onEvent) {
    const QUrl source(url);
    // An address without a scheme, such as "host/app.apk", is refused before any event is sent.
    if (!source.isValid() || source.scheme().isEmpty()) return false;
    _updater = std::make_unique<FileDownloader>();
    QObject::connect(_updater.get(), &FileDownloader::progress, [onEvent](qint64 received, qint64 total) {
        // 300 of 1200 bytes is reported as {1200, 25.0, 2}; pieces of unknown total are not
        // reported.
        if (total > 0) onEvent({total, double(received) * 100.0 / double(total), 2});
    });
    QObject::connect(_updater.get(), &FileDownloader::finished, [onEvent](const QString &) {
        onEvent({0, 100, AppUpdaterEvent::kSuccessful});
    });
    QObject::connect(_updater.get(), &FileDownloader::failed, [onEvent](const QString &) {
        onEvent({0, 0, AppUpdaterEvent::kFailed});
    });
    _updater->start(source, QDir(downloadDir()).filePath(fileName));
    return true;
}

void QtUpdatePlatform::stopUpdater() {
    // Aborted but not destroyed: UpdateDialog calls this from inside the downloader's own signal,
    // where deleting the sender would be unsafe.
    if (_updater) _updater->abort();
}
