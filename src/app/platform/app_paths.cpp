#include "app/platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>
#include <utility>

#include "app/platform/package_info.h"
#include "app/platform/platform_log.h"

// Desktops that follow the XDG base directories split configuration from data.
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
#define XINGYU_XDG_FOLDERS
#endif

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

#ifndef XINGYU_XDG_FOLDERS
// Elsewhere the system's one application-support folder (AppDataLocation under the product's own
// name) holds everything; the application names are restored so nothing else in the process notices.
QString appDataDir() {
    const QString appName = PackageInfo::appName();
    const QString savedApp = QCoreApplication::applicationName();
    const QString savedOrg = QCoreApplication::organizationName();
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(appName);
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setApplicationName(savedApp);
    QCoreApplication::setOrganizationName(savedOrg);
    if (dir.isEmpty()) throw std::runtime_error("no application-support folder on this system");
    return dir;
}
#endif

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

#ifdef XINGYU_XDG_FOLDERS
// Earlier versions kept the preferences and the deployment file in the data folder. Each is moved
// to the configuration folder unless that already holds one (a copy is removed only once made).
// Returns false when the preferences stay behind: then they are read where they are.
bool moveOldConfiguration(const QString &dataDir, const QString &configDir) {
    bool preferencesMoved = true;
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
            if (name == kPreferencesFile) preferencesMoved = !QFile::exists(from);
        }
    }
    return preferencesMoved;
}

#endif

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
#ifdef XINGYU_XDG_FOLDERS
        _data = ensureDir(standardDir(QStandardPaths::GenericDataLocation), true);
        _config = ensureDir(standardDir(QStandardPaths::GenericConfigLocation), true);
        _preferences = QDir(moveOldConfiguration(_data, _config) ? _config : _data).filePath(kPreferencesFile);
#else
        _data = ensureDir(appDataDir(), true);
        _config = _data;
#endif
        _cache = ensureDir(standardDir(QStandardPaths::GenericCacheLocation), true);
    }
    if (_preferences.isEmpty()) _preferences = QDir(_config).filePath(kPreferencesFile);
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
    return _preferences;
}
