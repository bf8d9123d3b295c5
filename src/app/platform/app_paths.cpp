#include "app/platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>
#include <utility>

#include "app/platform/package_info.h"
#include "app/platform/platform_log.h"

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
const QString kPreferencesFile = QStringLiteral("preferences.json");
const QString kDeploymentFile = QStringLiteral("deployment.json");

// A base directory of the desktop ($XDG_*_HOME or its default) with the product's own folder in it,
// whatever the running executable is called.
QString standardDir(QStandardPaths::StandardLocation location) {
    const QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty()) throw std::runtime_error("no base folder for the application's files on this system");
    return QDir(base).filePath(PackageInfo::appName());
}

// tighten: make the folder the owner's only even when it existed (the product's own folders); a
// folder the user chose and already had keeps its permissions.
QString ensureDir(const QString &path, bool tighten) {
    QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    const bool existed = QFileInfo(absolute).isDir();
    if (!QDir().mkpath(absolute)) {
        throw std::runtime_error(
            QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(absolute)).toStdString());
    }
    // Keys and chats live here.
    if (!existed || tighten) QFile::setPermissions(absolute, kOwnerOnly);
    return absolute;
}

// Earlier versions kept the preferences and the deployment file in the data folder. Each is moved
// to the configuration folder unless that already holds one; a file that cannot be moved stays
// where it is and is read from there no more, so it is copied first and removed only afterwards.
void moveOldConfiguration(const QString &dataDir, const QString &configDir) {
    for (const QString &name : {kPreferencesFile, kDeploymentFile}) {
        const QString from = QDir(dataDir).filePath(name);
        const QString to = QDir(configDir).filePath(name);
        if (!QFileInfo(from).isFile() || QFileInfo::exists(to)) continue;
        if (QFile::rename(from, to) || (QFile::copy(from, to) && QFile::remove(from))) {
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
            qCInfo(lcAppPlatform, "moved %s to %s", qUtf8Printable(from), qUtf8Printable(to));
        } else {
            qCWarning(lcAppPlatform, "could not move %s to %s; it stays where it is", qUtf8Printable(from),
                      qUtf8Printable(to));
        }
    }
}

}  // namespace

AppPaths::AppPaths(QString overrideDir) {
    QString dir = std::move(overrideDir).trimmed();
    if (dir.isEmpty()) dir = qEnvironmentVariable("XINGYU_DATA_DIR").trimmed();
    if (!dir.isEmpty()) {
        _single = true;
        _data = ensureDir(dir, false);
        _config = _data;
        _cache = ensureDir(QDir(_data).filePath(QStringLiteral("cache")), true);
    } else {
        _data = ensureDir(standardDir(QStandardPaths::GenericDataLocation), true);
        _config = ensureDir(standardDir(QStandardPaths::GenericConfigLocation), true);
        _cache = ensureDir(standardDir(QStandardPaths::GenericCacheLocation), true);
        moveOldConfiguration(_data, _config);
    }
    qCDebug(lcAppPlatform, "data folder: %s, configuration: %s, caches: %s", qUtf8Printable(_data),
            qUtf8Printable(_config), qUtf8Printable(_cache));
}

QString AppPaths::downloadDir() const {
    QString standard = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!standard.isEmpty()) return standard;
    return ensureDir(filePath(QStringLiteral("downloads")), false);
}

QString AppPaths::filePath(const QString &name) const {
    return QDir(_data).filePath(name);
}

QString AppPaths::preferencesFile() const {
    return QDir(_config).filePath(kPreferencesFile);
}
