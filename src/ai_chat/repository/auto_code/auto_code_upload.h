#pragma once

#include <QString>
#include <QCoroTask>
#include <optional>

#include "ai_chat/repository/auto_code/auto_code_files.h"
#include "ai_chat/repository/auto_code/oss_client.h"
#include "app/services.h"
#include "utils/tuple2.h"

// Uploading a spell folder and its share page to object storage, at most the remote day limit of
// folders a day (counted in the preferences by the clock's day). Holds the object-storage client
// that the uploads initialise with the credentials they are given.
class AutoCodeUpload {
public:
    static constexpr const char *kUploadedMarker = "uploaded";
    static constexpr const char *kUploadCountKey = "aliUploadSizeSpKey";

    // supportDir: the application-support folder of the spell folders (see AutoCodeFiles).
    AutoCodeUpload(AppServices services, QString supportDir);

    // (preview link, error text): exactly one is non-empty.
    QCoro::Task<Tuple2> uploadDir(QString dirPath, std::optional<OssCredentials> credentials);
    QCoro::Task<> uploadOneFile(QString filePath, QString key);
    static QString getFileKey(const QString &folderName, const QString &filePath);
    // The share link, or nothing without credentials; upload errors are thrown.
    QCoro::Task<std::optional<QString>> saveAndUploadFile(QString text, QString html,
                                                          std::optional<OssCredentials> credentials);
    // Today's preference key of the upload counter, e.g. "aliUploadSizeSpKey2023-8-10".
    QString uploadCountKey() const;

    OssClient &ossClient() { return _ossClient; }

private:
    AppServices _services;
    AutoCodeFiles _files;
    OssClient _ossClient;
};
