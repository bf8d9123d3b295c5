#pragma once

#include <QString>
#include <utility>

// Which platform the app runs on: "android", "ios", "macos", "windows" or "linux".
class PlatformInfo {
public:
    virtual ~PlatformInfo() = default;
    virtual QString os() const = 0;

    bool isDesk() const;  // windows, macos, linux
    bool isIOS() const { return os() == QStringLiteral("ios"); }
    bool isAndroid() const { return os() == QStringLiteral("android"); }
    bool isMobile() const { return isIOS() || isAndroid(); }
    bool isWindows() const { return os() == QStringLiteral("windows"); }
    bool isMacOS() const { return os() == QStringLiteral("macos"); }
    bool isLinux() const { return os() == QStringLiteral("linux"); }
};

// Reads the operating system from Qt; XINGYU_PLATFORM (or an explicit name) overrides it so the
// mobile and per-OS branches can run on a desktop. An override that is not one of the five names
// throws std::invalid_argument naming it.
class QtPlatformInfo : public PlatformInfo {
public:
    explicit QtPlatformInfo(QString overrideName = {});
    QString os() const override { return _os; }

    // Maps QSysInfo::productType() to one of the five names; other Unix systems count as "linux".
    static QString osFromProductType(const QString &productType);

private:
    QString _os;
};

// A platform fixed by name, for tests and the terminal client.
class FixedPlatformInfo : public PlatformInfo {
public:
    explicit FixedPlatformInfo(QString os) : _os(std::move(os)) {}
    QString os() const override { return _os; }
    void setOs(QString os) { _os = std::move(os); }

private:
    QString _os;
};
