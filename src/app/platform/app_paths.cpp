#include "app/platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <stdexcept>
#include <utility>

#include "app/platform/package_info.h"
#include "app/platform/platform_log.h"

namespace {

// AppDataLocation under the product's own name, whatever the running executable is called; the
// application names are restored so nothing else in the process notices.
QString standardAppDataDir() {
    const QString appName = PackageInfo::appName();
    const QString savedApp = QCoreApplication::applicationName();
    const QString savedOrg = QCoreApplication::organizationName();
    const bool rename = savedApp != appName || !savedOrg.isEmpty();
    if (rename) {
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(appName);
    }
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (rename) {
        QCoreApplication::setApplicationName(savedApp);
        QCoreApplication::setOrganizationName(savedOrg);
    }
    return dir;
}

QString ensureDir(const QString &path) {
    QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    if (!QDir().mkpath(absolute)) {
        throw std::runtime_error(
            QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(absolute)).toStdString());
    }
    return absolute;
}

}  // namespace

AppPaths::AppPaths(QString overrideDir) {
    QString dir = std::move(overrideDir).trimmed();
    if (dir.isEmpty()) dir = qEnvironmentVariable("XINGYU_DATA_DIR").trimmed();
    if (dir.isEmpty()) dir = standardAppDataDir();
    if (dir.isEmpty()) throw std::runtime_error("no application-support folder on this system");
    _appSupport = ensureDir(dir);
    qCDebug(lcAppPlatform, "application-support folder: %s", qUtf8Printable(_appSupport));
}

QString AppPaths::downloadDir() const {
    QString standard = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!standard.isEmpty()) return standard;
    return ensureDir(filePath(QStringLiteral("downloads")));
}

QString AppPaths::filePath(const QString &name) const {
    return QDir(_appSupport).filePath(name);
}
