/*
 * Fixes the platform name at construction, and the per-system queries compare against it
 * afterwards. An explicit name beats the environment variable, and either must match a known name
 * exactly. Without them, Qt's product type is mapped to a known name, with the build target as the
 * last resort.
 */
#include "app/platform/platform_info.h"

#include <QStringList>
#include <QSysInfo>
#include <QtGlobal>
#include <stdexcept>
#include <utility>

namespace {
const QStringList kKnownNames = {QStringLiteral("android"), QStringLiteral("ios"), QStringLiteral("macos"),
                                 QStringLiteral("windows"), QStringLiteral("linux")};
}

bool PlatformInfo::isDesk() const {
    return isWindows() || isMacOS() || isLinux();
}

QtPlatformInfo::QtPlatformInfo(QString overrideName) {
    // Trimmed but not lower-cased: " linux " is accepted, while "Linux" throws.
    QString name = std::move(overrideName).trimmed();
    // Remembers which input supplied the name, so the exception can point to it.
    QString source = QStringLiteral("platform name");
    if (name.isEmpty()) {
        name = qEnvironmentVariable("XINGYU_PLATFORM").trimmed();
        source = QStringLiteral("XINGYU_PLATFORM");
    }
    if (name.isEmpty()) {
        _os = osFromProductType(QSysInfo::productType());
        return;
    }
    // A mistyped override must not quietly run the desktop branches.
    if (!kKnownNames.contains(name)) {
        throw std::invalid_argument(QStringLiteral("%1: unknown platform \"%2\" (expected one of %3)")
                                        .arg(source, name, kKnownNames.join(QStringLiteral(", ")))
                                        .toStdString());
    }
    _os = name;
}

QString QtPlatformInfo::osFromProductType(const QString &productType) {
    const QString type = productType.toLower();
    if (type == QLatin1String("android")) return QStringLiteral("android");
    // The other Apple device systems count as "ios", so isIOS() and isMobile() hold there too.
    if (type == QLatin1String("ios") || type == QLatin1String("tvos") || type == QLatin1String("watchos"))
        return QStringLiteral("ios");
    if (type == QLatin1String("macos") || type == QLatin1String("osx")) return QStringLiteral("macos");
    if (type == QLatin1String("windows") || type == QLatin1String("winrt")) return QStringLiteral("windows");
    // On Linux Qt reports the distribution, so "ubuntu" or "fedora" matches nothing above and
    // becomes "linux" here.
    if (!type.isEmpty() && type != QLatin1String("unknown")) return QStringLiteral("linux");
        // Qt could not name the system: fall back to what this binary was built for.
#if defined(Q_OS_ANDROID)
    return QStringLiteral("android");
#elif defined(Q_OS_IOS)
    return QStringLiteral("ios");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}
