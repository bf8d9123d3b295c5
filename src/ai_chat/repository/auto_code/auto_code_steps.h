#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QCoroTask>
#include <optional>

#include "ai_chat/repository/auto_code/oss_client.h"
#include "utils/tuple2.h"

// Page generation after the answer: code blocks become files in a spell folder, wrapper pages frame
// them, the folder goes to object storage and share links come back. Static operations; the only
// state is the process-wide object-storage client that they initialise.
class AutoCodeSteps {
public:
    // Wrapper pages and the marker of an uploaded folder.
    static constexpr const char *kEnterPyEmpty = "ZoroDazoreEnterPyEmpty.html";
    static constexpr const char *kEnterEmpty = "ZoroDazoreEnterEmpty.html";
    static constexpr const char *kEnterLocalEmpty = "ZoroDazoreEnterLocalEmpty.html";
    static constexpr const char *kEnter = "ZoroDazoreEnter.html";
    static constexpr const char *kEnterLocal = "ZoroDazoreEnterLocal.html";
    static constexpr const char *kEnterShare = "ZoroDazoreEnterShare.html";
    static constexpr const char *kUploadedMarker = "uploaded";
    static constexpr const char *kUploadCountKey = "aliUploadSizeSpKey";

    // ---- files of an answer ----
    static QList<Tuple2> parseChat(const QString &text);
    static QString fixHtml(const QString &html);
    static QStringList parseHtmlLink(const QString &html);
    // A model-written name made relative and kept below the folder: "\" becomes "/", drive and
    // root prefixes, "." and ".." segments are dropped.
    static QString safeRelativePath(const QString &name);

    // "lumo_auto_code_" + MD5 hex of the text, and that folder in the application-support folder.
    static QString folderName(const QString &text);
    static QString folderPath(const QString &text);
    // (folder path, entry file name); ("", "") without a usable code block. Throws
    // std::runtime_error("Cannot create file ...") when a file cannot be written.
    static QCoro::Task<Tuple2> chatToFiles(QString text);
    // The page a phone shows inline for a generated-page answer: kEnterLocalEmpty in the folder of
    // the (folder, entry) pair stored with the answer; "" when that pair names no folder.
    static QString localCardPage(const QString &extraJson);

    // ---- pages ----
    static QString buildEnterHtml(QString imageUrl, QString frameSrc, QString title);
    static QString buildEmptyEnterHtml(QString frameSrc);
    static QString buildPyEmptyEnterHtml(QString code);

    // ---- upload ----
    // (preview link, error text): exactly one is non-empty.
    static QCoro::Task<Tuple2> uploadDir(QString dirPath, std::optional<OssCredentials> credentials);
    static QCoro::Task<> uploadOneFile(QString filePath, QString key);
    static QString getFileKey(const QString &folderName, const QString &filePath);
    // The share link, or nothing without credentials; upload errors are thrown.
    static QCoro::Task<std::optional<QString>> saveAndUploadFile(QString text, QString html,
                                                                 std::optional<OssCredentials> credentials);
    // Today's preference key of the upload counter, e.g. "aliUploadSizeSpKey2023-8-10".
    static QString uploadCountKey();

    static OssClient &ossClient();
    // The application-support folder; AppPaths' folder unless set (tests, the terminal client).
    static QString supportDir();
    static void setSupportDir(QString dir);
};
