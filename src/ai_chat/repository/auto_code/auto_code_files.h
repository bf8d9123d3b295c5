#pragma once

#include <QString>
#include <QCoroTask>

#include "utils/tuple2.h"

struct DeploymentSettings;

// Spell folders: an answer's files under a name derived from its text, plus the wrapper pages, in
// the application-support folder.
class AutoCodeFiles {
public:
    // supportDir: the application-support folder; empty for AppPaths' folder, looked up at each use.
    // deployment must outlive this object.
    AutoCodeFiles(QString supportDir, const DeploymentSettings &deployment);

    // "lumo_auto_code_" + MD5 hex of the text, and that folder in the application-support folder.
    static QString folderName(const QString &text);
    QString folderPath(const QString &text) const;
    // (folder path, entry file name); ("", "") without a usable code block. Throws
    // std::runtime_error("Cannot create file ...") when a file cannot be written.
    QCoro::Task<Tuple2> chatToFiles(QString text) const;
    // The page a phone shows inline for a generated-page answer: kEnterLocalEmpty in the folder of
    // the (folder, entry) pair stored with the answer; "" when that pair names no folder.
    static QString localCardPage(const QString &extraJson);

private:
    QString supportDir() const;

    QString _supportDir;
    const DeploymentSettings *_deployment;
};
