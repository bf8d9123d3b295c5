#pragma once

#include <QString>

// Where the app keeps its files. Without a chosen folder they follow the desktop's base
// directories: preferences and the deployment file in $XDG_CONFIG_HOME/xingyu, the database and
// spell folders in $XDG_DATA_HOME/xingyu, caches in $XDG_CACHE_HOME/xingyu. A chosen folder
// (--data-dir or XINGYU_DATA_DIR) holds everything: preferences and the deployment file directly
// in it, caches in its "cache" subfolder. Every folder is created readable by its owner only.
// Systems without XDG base directories (Windows, macOS, Android) keep preferences and data together
// in their application-support folder, as before.
class AppPaths {
public:
    // The one place the folders are resolved: overrideDir wins, then XINGYU_DATA_DIR, then the base
    // directories (moving preferences left in the data folder by earlier versions to the
    // configuration folder, once, without overwriting anything).
    explicit AppPaths(QString overrideDir = {});

    QString appSupportDir() const { return _data; }  // the data folder: database and spell folders
    QString configDir() const { return _config; }    // preferences and deployment.json
    QString cacheDir() const { return _cache; }
    bool singleFolder() const { return _single; }  // a chosen folder holds everything
    QString downloadDir() const;
    QString filePath(const QString &name) const;  // a file directly in the data folder
    QString preferencesFile() const;

private:
    QString _data;
    QString _config;
    QString _cache;
    QString _preferences;
    bool _single = false;
};
