#include "app/platform/gallery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/platform/file_picker.h"
#include "app/platform/package_info.h"

PicturesFolderGallery::PicturesFolderGallery(QString folder) : _folder(std::move(folder)) {
    if (_folder.isEmpty())
        _folder =
            QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).filePath(PackageInfo::appName());
}

QCoro::Task<QVariantMap> PicturesFolderGallery::saveFile(QString path) {
    const QString target = QDir(_folder).filePath(QFileInfo(path).fileName());
    // Evaluated left to right: the folder must exist before the copy, because QFile::copy does not
    // create it.
    const bool ok = QDir().mkpath(_folder) && !QFileInfo::exists(target) && QFile::copy(path, target);
    QVariantMap answer{{QStringLiteral("isSuccess"), ok}};
    if (ok) answer.insert(QStringLiteral("filePath"), target);
    co_return answer;
}

QCoro::Task<QVariantMap> FolderGallery::saveFile(QString path) {
    const std::optional<QString> folder = co_await _picker->getDirectoryPath(QStringLiteral("保存到相册"));
    // A dismissed picker gives the same answer as a failed copy.
    if (!folder) co_return QVariantMap{{QStringLiteral("isSuccess"), false}};
    const QString target = QDir(*folder).filePath(QFileInfo(path).fileName());
    const bool ok = !QFileInfo::exists(target) && QFile::copy(path, target);
    QVariantMap answer{{QStringLiteral("isSuccess"), ok}};
    if (ok) answer.insert(QStringLiteral("filePath"), target);
    co_return answer;
}
