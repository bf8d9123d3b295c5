#pragma once

#include <QString>

// Where the app keeps its files: the application-support folder (database, preferences, spell
// folders) and the download folder.
class AppPaths {
public:
    // overrideDir wins, then XINGYU_DATA_DIR, then QStandardPaths::AppDataLocation.
    explicit AppPaths(QString overrideDir = {});

    QString appSupportDir() const { return _appSupport; }  // created on construction
    QString downloadDir() const;
    QString filePath(const QString &name) const;  // a file directly in the application-support folder

private:
    QString _appSupport;
};
