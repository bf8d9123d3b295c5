#pragma once

#include <QString>

// Name and version of this build, from the CMake project.
class PackageInfo {
public:
    static QString appName() { return QStringLiteral(XINGYU_APP_NAME); }
    static QString version() { return QStringLiteral(XINGYU_VERSION); }
};
